#pragma once
// Quantisation tables of the encoder: the example tables of ITU-T T.81
// Annex K scaled by quality the way the rest of the JPEG world does, except
// that chroma is never scaled coarser than 240 %.
#include <array>
#include <cstdint>

namespace kuvo::jpeg {

using QuantTable = std::array<uint16_t, 64>;  // natural (row-major) order

// 5000 / q below 50, else 200 - 2q, for q clamped to 1..100.
int QualityScale(int quality);

// Luma (Annex K.1) and chroma (K.2) tables for a quality.
QuantTable LumaQuantTable(int quality);
QuantTable ChromaQuantTable(int quality);

}  // namespace kuvo::jpeg
