#!/usr/bin/env python3
"""Reference vertices of the lens tables, computed straight from the lens
formulas with plain Python doubles, independently of the C++ code. The test
lens_values_test.cpp pastes the numbers this prints. Run:
    python3 tests/lens/reference_values.py
"""
import math
import re
import struct

HERE = __file__.rsplit('/', 1)[0]


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def curves():
    """Lens curve rho values, read from the C++ source's tables."""
    src = open(HERE + '/../../calibration/lens_curves.cpp').read()
    out = {}
    for name in 'ABCDES':
        body = re.search(r'kRho%s\[\d+\] = \{([^}]*)\}' % name, src).group(1)
        out[name] = [float(v) for v in body.replace('\n', ' ').split(',') if v.strip()]
    d = math.pi / 180
    thetas = {
        'A': [i * 2.2 * d for i in range(51)],
        'B': [i * 2.028 * d for i in range(51)],
        'C': [(i if i < 180 else i + 1) * 0.5 * d for i in range(220)],
        'D': [i * 2.2 * d for i in range(51)],
        'E': [i * 2.2 * d for i in range(51)],
        'S': [i * 0.03316126 for i in range(51)],
    }
    return {k: (thetas[k], out[k]) for k in out}


CURVES = curves()


def lookup(name, t):
    xs, ys = CURVES[name]
    n = len(xs)
    if t < 0:
        return 0.0
    k = 0
    for i in range(n):
        if xs[i] < t:
            k = i
    s = 0 if k < 2 else (n - 5 if k > n - 3 else k - 2)
    total = 0.0
    for j in range(s, s + 5):
        w = 1.0
        for m in range(s, s + 5):
            if m != j:
                w *= (t - xs[m]) / (xs[j] - xs[m])
        total += ys[j] * w
    return total


MODELS = {2: ('A', 0), 3: ('C', 0), 4: ('B', 0), 5: ('D', 0), 302: ('B', 0), 1600: ('B', 0),
          300: ('B', 1), 301: ('B', 1), 400: ('B', 1), 700: ('B', 1), 701: ('B', 1),
          1300: ('B', 1), 1000: ('B', 2)}


def model(m):
    return MODELS.get(m, ('E', 0))


def ratio(m, r):
    r = f32(r)
    return r + 0.003 if m in (300, 301) else (r - 0.003 if m == 3 else r)


def controls(f):
    d = [0.0] * 48
    for k in range(27, 34):
        d[k] = 0.0018 * (k - 26)
    for k in range(34, 39):
        d[k] = 0.013
    for k in range(39, 46):
        d[k] = 0.0018 * (46 - k)
    return [f + x for x in d]


def scale_curve(f):
    c = controls(f)
    cur = [0.0] * 1920
    for k in range(48):
        for j in range(20, 60):
            cur[(40 * k + j) % 1920] = c[k] + (j - 20) * (c[(k + 1) % 48] - c[k]) / 40
    return cur


def column_scales(f, count):
    cur = scale_curve(f)
    step = f32(1920.0 / count)
    p = f32(0.0)
    out = []
    for _ in range(count):
        i = int(p)
        out.append(f32((i + 1 - p) * cur[i % 1920] + (p - i) * cur[(i + 1) % 1920]))
        p = f32(p + step)
    return out


def seam_angle(mode, a):
    if mode == 1:
        return a - (math.atan2(250 * math.sin(a), 250 * math.cos(a) - 12.5) -
                    math.atan2(1000 * math.sin(a), 1000 * math.cos(a) - 12.5))
    if mode == 2:
        return math.atan2(1000 * math.sin(a) - 12.5, 1000 * math.cos(a))
    return a


def lines(segs, source):
    n = len(segs)
    w = f32(int(1920 / n) * (math.pi / 960))
    out = []
    for i, (x1, y1, x2, y2) in enumerate(segs):
        X1 = f32(x1) * math.pi / 960 - math.pi
        Y1 = math.pi - f32(y1) * math.pi / 960
        X2 = f32(x2) * math.pi / 960 - math.pi
        Y2 = math.pi - f32(y2) * math.pi / 960
        if i == 0:
            if X1 >= math.pi - w:
                X1 -= 2 * math.pi
            if source and X2 >= math.pi - w:
                X2 -= 2 * math.pi
        if i == n - 1:
            if X1 <= -w:
                X1 += 2 * math.pi
            if source and X2 <= -w:
                X2 += 2 * math.pi
        sl = (X2 - X1) / (Y2 - Y1)
        out.append([X1, Y1, X2, Y2, sl, X1 - sl * Y1])
    for i in range(1, n):
        if out[i][5] < out[i - 1][5]:
            mean = (out[i][5] + out[i - 1][5]) / 2
            for idx, ic in ((i, mean + 0.08), (i - 1, mean - 0.08)):
                L = out[idx]
                L[5] = ic
                L[4] = (L[0] - ic) / L[1]
                L[2] = L[4] * L[3] + ic
    return out


def warp(tgt, src, theta, phi):
    n = len(tgt)
    at = lambda L, t: L[4] * t + L[5]
    idx = None
    for i in range(n - 1):
        if at(tgt[i], theta) <= phi < at(tgt[i + 1], theta):
            idx = i
            break
    if idx is None:
        i, j = n - 1, 0
    else:
        i, j = idx, idx + 1
    a, b = at(tgt[i], theta), at(tgt[j], theta)
    ta = theta * src[i][1] / tgt[i][3]
    tb = theta * src[j][1] / tgt[j][3]
    A, B = at(src[i], ta), at(src[j], tb)
    if idx is None:
        if phi < at(tgt[0], theta):
            a -= 2 * math.pi
            A -= 2 * math.pi
        else:
            b += 2 * math.pi
            B += 2 * math.pi
    p = ((B - A) * phi - B * a + A * b) / (b - a)
    t = ((B - p) * ta + (p - A) * tb) / (B - A)
    if p >= math.pi:
        p -= 2 * math.pi
    return t, p


def clamp(v, hi):
    if v != v or v < 0:
        return 0.0
    return min(v, hi)


def dual_vertex(cam, width, lens, r, c):
    fov, m, p1, p2, fr, segs1, segs2 = cam
    s = width / 1920
    name, mode = model(m)
    f = ratio(m, fr)
    v = column_scales(f, 180)
    vc = v[c % 180]
    pt = p1 if lens == 'A' else p2
    cx, cy, rr = int(f32(pt[0]) * s), int(f32(pt[1]) * s), f32(pt[2]) * s
    d = math.pi / 180
    if lens == 'A':
        theta, phi = 2 * r * d, -2 * c * d
    else:
        theta = (102 - 2 * r) * d
        phi = seam_angle(mode, (-180 + 2 * c) * d)
        if segs1:
            theta, phi = warp(lines(segs1, False), lines(segs2, True), theta, phi)
    rho = lookup(name, theta) * (rr / lookup(name, f32(fov) * d / 2)) * vc
    x = clamp(cx + rho * math.cos(phi), width / 2 - 1)
    y = clamp(cy + rho * math.sin(phi), width / 2 - 1)
    if lens == 'B':
        x += width // 2
    return x, y


def single_vertex(circle, W, H, j, c):
    x, y, r = (f32(v) for v in circle)
    x0, y0, r0 = int(x), int(y), r - 10
    s = H / 1080
    if W * 3 == H * 4:
        lx = int((x0 - 240) * s)
    elif W * 10 == H * 18:
        lx = int(x0 * s + (W - (16 * H) // 9) // 2)
    elif W == H:
        lx = int((x0 - 420) * s)
    else:
        lx = int(x0 * s)
    ly, lr = int(y0 * s), r0 * s
    rho = lookup('S', 2 * j * math.pi / 180) * lr / CURVES['S'][1][50]
    phi = f32(4.712389) - 2 * c * math.pi / 180
    return (clamp(lx + rho * math.cos(phi), W - 1), clamp(ly + rho * math.sin(phi), H - 1)), (lx, ly, int(lr))


# The cameras of the tests (kept in step with lens_values_test.cpp).
P1 = (478.5, 481.25, 466.0)
P2 = (482.25, 479.5, 468.5)
WARP_TARGET = [(1900, 380, 126, 580)] + [(240 * i + 120, 380, 240 * i + 126, 580) for i in range(1, 8)]
WARP_SOURCE = [(240 * i + 120 + 8 * (i % 3), 585, 240 * i + 128, 385) for i in range(8)]
WARP_SOURCE[3], WARP_SOURCE[4] = WARP_SOURCE[4], WARP_SOURCE[3]  # out of order: pulled apart


def cam(m, fr=1.0, warp_on=False):
    return (200.0, m, P1, P2, fr, WARP_TARGET if warp_on else None, WARP_SOURCE if warp_on else None)


def main():
    cases = [
        ('model 2, 3840', cam(2), 3840, [('A', 0, 0), ('A', 10, 0), ('A', 25, 33), ('A', 51, 100), ('B', 0, 0), ('B', 20, 45), ('B', 51, 170)]),
        ('model 2, 2880', cam(2), 2880, [('A', 30, 60), ('B', 12, 135)]),
        ('model 3', cam(3, 0.98), 3840, [('A', 45, 10), ('B', 5, 179)]),
        ('model 4', cam(4), 1920, [('A', 40, 140), ('B', 30, 90)]),
        ('model 5', cam(5), 1920, [('A', 49, 20), ('B', 2, 77)]),
        ('model 9 (E)', cam(9), 1920, [('A', 44, 125), ('B', 33, 150)]),
        ('model 300', cam(300, 1.01), 3840, [('A', 20, 150), ('B', 10, 30), ('B', 26, 100), ('B', 45, 160)]),
        ('model 301', cam(301), 3840, [('B', 15, 60)]),
        ('model 302', cam(302, 1.01), 3840, [('A', 20, 150), ('B', 10, 30)]),
        ('model 1000', cam(1000), 3840, [('B', 0, 0), ('B', 8, 20), ('B', 40, 95)]),
        ('warp', cam(300, 1.0, True), 3840, [('B', 0, 0), ('B', 5, 10), ('B', 12, 44), ('B', 25, 89), ('B', 30, 120), ('B', 40, 170), ('B', 51, 179), ('A', 12, 44)]),
    ]
    for title, c, width, verts in cases:
        print('//', title, width)
        for lens, r, col in verts:
            x, y = dual_vertex(c, width, lens, r, col)
            print('    {%s, %d, %d, %.6f, %.6f},' % ('kLensA' if lens == 'A' else 'kLensB', r, col, x, y))
    print('// column scales, f = 1.0 (180) and photo f = 1.003 - 0.005 (3840)')
    v = column_scales(f32(1.0), 180)
    print('   ', ', '.join('{%d, %.9f}' % (c, v[c]) for c in (0, 135, 150, 160, 170)))
    v = column_scales(f32(1.0) + 0.003 - 0.005, 3840)
    print('   ', ', '.join('{%d, %.9f}' % (c, v[c]) for c in (0, 2900, 3100, 3839)))
    print('// single fisheye (circle 960.7, 540.3, 530.9)')
    for W, H in ((1920, 1080), (1440, 1080), (1080, 1080), (1944, 1080), (3840, 2160), (1280, 960)):
        for j, c in ((0, 0), (20, 30), (48, 100)):
            (x, y), circ = single_vertex((960.7, 540.3, 530.9), W, H, j, c)
            print('    {%d, %d, %d, %d, %.6f, %.6f},  // circle %s' % (W, H, j, c, x, y, circ))


if __name__ == '__main__':
    main()
