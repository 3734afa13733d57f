#pragma once
// 4x4 matrices as 16 floats in column-major order (row i, column j at
// index 4*j + i), the layout GLSL uniforms take without transposition.
// Angles are in degrees.

namespace kuvo {

void IdentityM(float* m);
// result = lhs x rhs; result must not alias either operand.
void MultiplyM(float* result, const float* lhs, const float* rhs);
// In place: m = m x T(x, y, z).
void TranslateM(float* m, float x, float y, float z);
// Overwrites m with a rotation of a degrees about the axis (x, y, z).
void RotateM(float* m, float a, float x, float y, float z);
// Overwrites m with a perspective frustum. Degenerate arguments are reported
// on standard output but a matrix is written regardless.
void FrustumM(float* m, float left, float right, float bottom, float top, float near, float far);
// m = m x frustum(fovy, aspect, near, far).
void PerspectiveM(float* m, float fovy, float aspect, float near, float far);
// m = m x look-at(eye, centre, up).
void LookAtM(float* m, float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
             float upX, float upY, float upZ);

}  // namespace kuvo
