/*
 * Column-major 4×4 matrix helpers for the ball camera. Functions that compose (PerspectiveM,
 * LookAtM) multiply the incoming matrix on the right through a temporary and copy the result back,
 * because MultiplyM cannot write into an operand.
 */
#include "view/matrix.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kuvo {

void IdentityM(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Entry (i, j) is the sum over k of lhs(i, k) · rhs(k, j), each read at index 4·column + row.
void MultiplyM(float* result, const float* lhs, const float* rhs) {
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += lhs[4 * k + i] * rhs[4 * j + k];
      result[4 * j + i] = sum;
    }
  }
}

// Only column 3 changes: it gains x, y and z times columns 0, 1 and 2, which equals m × T without
// a full multiply.
void TranslateM(float* m, float x, float y, float z) {
  for (int i = 0; i < 4; ++i) m[12 + i] += m[i] * x + m[4 + i] * y + m[8 + i] * z;
}

// All 16 entries are written in every branch, so m needs no prior identity. The axis tests compare
// exactly, so an axis like (2, 0, 0) takes the general path and is normalised there.
void RotateM(float* m, float a, float x, float y, float z) {
  m[3] = m[7] = m[11] = 0.0f;
  m[12] = m[13] = m[14] = 0.0f;
  m[15] = 1.0f;
  // Degrees to radians.
  const float r = a * 0.0174532924f;
  const float s = std::sin(r);
  const float c = std::cos(r);
  if (x == 1.0f && y == 0.0f && z == 0.0f) {
    m[0] = 1.0f; m[5] = c; m[6] = s; m[9] = -s; m[10] = c;
    m[1] = m[2] = m[4] = m[8] = 0.0f;
  } else if (x == 0.0f && y == 1.0f && z == 0.0f) {
    m[5] = 1.0f; m[0] = c; m[8] = s; m[2] = -s; m[10] = c;
    m[1] = m[4] = m[6] = m[9] = 0.0f;
  } else if (x == 0.0f && y == 0.0f && z == 1.0f) {
    m[10] = 1.0f; m[0] = c; m[1] = s; m[4] = -s; m[5] = c;
    m[2] = m[6] = m[8] = m[9] = 0.0f;
  } else {
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len != 1.0f) {
      const float inv = 1.0f / len;
      x *= inv; y *= inv; z *= inv;
    }
    const float n = 1.0f - c;
    m[0] = x * x * n + c;     m[4] = x * y * n - z * s; m[8] = x * z * n + y * s;
    m[1] = y * x * n + z * s; m[5] = y * y * n + c;     m[9] = y * z * n - x * s;
    m[2] = z * x * n - y * s; m[6] = z * y * n + x * s; m[10] = z * z * n + c;
  }
}

// m[11] = -1 makes clip w equal -z. rd is 1/(near - far), which is negative for near < far.
void FrustumM(float* m, float left, float right, float bottom, float top, float near, float far) {
  if (left == right) std::printf("FrustumM:left == right");
  if (top == bottom) std::printf("FrustumM:top == bottom");
  if (near == far) std::printf("FrustumM:near == far");
  if (near <= 0.0f) std::printf("FrustumM:near <= 0.0f");
  if (far <= 0.0f) std::printf("FrustumM:far <= 0.0f");
  const float rw = 1.0f / (right - left);
  const float rh = 1.0f / (top - bottom);
  const float rd = 1.0f / (near - far);
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  m[0] = 2.0f * near * rw;
  m[5] = 2.0f * near * rh;
  m[8] = (right + left) * rw;
  m[9] = (top + bottom) * rh;
  m[10] = (far + near) * rd;
  m[11] = -1.0f;
  m[14] = 2.0f * far * near * rd;
}

void PerspectiveM(float* m, float fovy, float aspect, float near, float far) {
  // fovy · π/360 is half the angle in radians. Example: fovy 90 and near 1 give top 1, right 1 and
  // m[0] = 1.
  const float top = static_cast<float>(std::tan(fovy * (M_PI / 360.0)) * near);
  const float bottom = -top;
  const float right = top * aspect;
  const float left = bottom * aspect;
  float frustum[16];
  FrustumM(frustum, left, right, bottom, top, near, far);
  float product[16];
  MultiplyM(product, m, frustum);
  std::memcpy(m, product, sizeof product);
}

namespace {
void Normalise(float* v) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is.
  if (len == 0.0f) return;
  v[0] /= len; v[1] /= len; v[2] /= len;
}
void Cross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
}  // namespace

void LookAtM(float* m, float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
             float upX, float upY, float upZ) {
  float f[3] = {centreX - eyeX, centreY - eyeY, centreZ - eyeZ};
  Normalise(f);
  const float up[3] = {upX, upY, upZ};
  float s[3];
  // s = f × up is the side axis. u = s × f recomputes an up that is exactly perpendicular to f.
  Cross(f, up, s);
  Normalise(s);
  float u[3];
  Cross(s, f, u);
  float look[16] = {s[0], u[0], -f[0], 0.0f, s[1], u[1], -f[1], 0.0f,
                    s[2], u[2], -f[2], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  // Moves the eye to the origin after the rotation rows have been set.
  TranslateM(look, -eyeX, -eyeY, -eyeZ);
  float product[16];
  MultiplyM(product, m, look);
  std::memcpy(m, product, sizeof product);
}

}  // namespace kuvo
