#pragma once
// Column rotation and half turn of a lens table (pairs of floats, `columns`
// pairs per row, the last column a copy of the first).
namespace kuvo {

// Circular shift of every row by `shift` columns: output column k takes
// input column k + shift. The closing column stays a copy of column 0.
void RotateColumns(const float* in, float* out, int columns, int rows, int shift);
// Output row i is input row rows-1-i with its columns reversed.
void FlipTable(const float* in, int columns, int rows, float* out);

}  // namespace kuvo
