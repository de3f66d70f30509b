// The country whose subsidy scheme a project follows (the value financial_aspects_country), as far
// as the desktop pages need it: money of a Polish project is entered and shown in zloty.
#pragma once

#include <cstdint>

namespace fmx {

// True when the country code is Poland's.
bool countryUsesPLN(int32_t country);

} // namespace fmx
