// Configuration records over the registry stand-in.
#include "common/bt_config.h"

#include <cstring>

#include "platform/registry.h"

using kavo::platform::RegistryRoot;

// The section is joined with one backslash, so "General" reads the key
// "Software\QUENTRA\BTConfig\General".
CBTCfg::CBTCfg(const char *section) : key_path_(std::string(kRoot) + "\\" + section) {}

void CBTCfg::ReadText(const char *name, char (&buffer)[kTextSize]) const {
    buffer[0] = '\0';
    auto value = kavo::platform::Registry_Query(RegistryRoot::CurrentUser, key_path_, name);
    if (!value) return;
    const auto &data = value->data;
    // The length ends at the first zero byte or at the end of the data, so a value stored without
    // a terminator is read too.
    size_t length = 0;
    while (length < data.size() && data[length] != 0) ++length;
    // 259 bytes still fit.
    if (length >= kTextSize) return;  // too long for the buffer: not read
    std::memcpy(buffer, data.data(), length);
    buffer[length] = '\0';
}

CBTGeneralCfg::CBTGeneralCfg() : CBTCfg("General") {
    ReadText("DefaultInputCharset", default_input_charset);
    ReadText("DefaultOutputCharset", default_output_charset);
}
