// Configuration records of the host's wider software: each reads one
// section key below HKEY_CURRENT_USER "Software\QUENTRA\BTConfig".
#pragma once

#include <cstddef>
#include <string>

// A section of the settings. Text values are read into fixed buffers and
// never beyond them.
class CBTCfg {
public:
    static constexpr size_t kTextSize = 260;
    static constexpr const char *kRoot = "Software\\QUENTRA\\BTConfig";

    explicit CBTCfg(const char *section);
    virtual ~CBTCfg() = default;

    // Reads a value's bytes, whatever its type, as zero-terminated text into
    // buffer[kTextSize]. A missing value, or one that does not fit the
    // buffer with its terminator, leaves the buffer empty.
    void ReadText(const char *name, char (&buffer)[kTextSize]) const;
    const std::string &KeyPath() const { return key_path_; }

private:
    std::string key_path_;
};

// The General settings: the default input and output character sets.
class CBTGeneralCfg : public CBTCfg {
public:
    CBTGeneralCfg();
    char default_input_charset[kTextSize] = {};
    char default_output_charset[kTextSize] = {};
};
