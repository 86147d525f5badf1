// Stand-ins for the Windows fonts the forms name, installed once at start.
#pragma once

namespace kit {

// "ＭＳ Ｐゴシック" → IPA P Gothic, "Courier New" → Liberation Mono, "Tahoma" → DejaVu Sans or
// Liberation Sans.
void InstallFontSubstitutes();

}  // namespace kit
