// Facts about the "system" that the Windows design asks for, with the
// defaults of a Windows Vista-era desktop, overridable through the registry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavo::platform {

struct SystemVersion {
    uint32_t major = 6, minor = 0;
    bool nt_family = true;
};

SystemVersion System_Version();   // HKLM ...\Windows NT\CurrentVersion "CurrentVersion"
uint32_t System_DefaultLocale();  // HKLM ...\Nls\Language "Default" (hex), 0x0409
uint32_t System_AnsiCodePage();   // HKLM ...\Nls\CodePage "ACP", 1252

// Expands %NAME% from the environment (case-blind; unknown and empty names stay as
// written; %localappdata% falls back to ${XDG_DATA_HOME:-$HOME/.local/share})
// and turns every backslash into '/'.
std::string System_ExpandEnvironment(std::string_view text);
// Login name of the effective user; empty when it cannot be found.
std::string System_AccountName();
// Creates a folder and its missing parents; false on failure, with errno's
// value in *error when given.
bool System_CreateFolders(const std::string &path, int *error = nullptr);

}  // namespace kavo::platform
