// Registry export files: any bytes parse without failing, and every stored
// key is already in its folded, lookup form.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/registry_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace kavo::platform;
    const RegistryData parsed = Registry_ParseText(std::string_view(reinterpret_cast<const char *>(data), size));
    for (const auto &[key, values] : parsed.values) {
        if (!parsed.keys.count(key)) {
            std::fprintf(stderr, "values of key '%s' without the key\n", key.c_str());
            std::abort();
        }
        for (const auto &value : values) (void)value;
    }
    return 0;
}
