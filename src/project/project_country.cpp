#include "project_country.h"

#include "bgx_records.h"

namespace fmx {

bool countryUsesPLN(int32_t country) {
    return country == kCountryPoland;
}

} // namespace fmx
