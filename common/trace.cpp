// Diagnostic trace: each line is one UDP datagram to the monitoring station
// whose address the registry names. The level is read once at load; the
// socket is set up on the first line and kept for the life of the process.
#include "common/trace.h"

#include <cstdarg>
#include <cstring>

#include "common/trace_format.h"
#include "platform/registry.h"
#include "platform/trace_socket.h"

using kavo::platform::RegistryRoot;

uint8_t TRACE_Level = 9;

namespace {

constexpr const char *kLevelKey = "SOFTWARE\\Quentra\\QUENTRA Relvo Spy\\Protocol Trace Level 1";
constexpr const char *kStationKey = "Software\\QUENTRA\\BTConfig\\Debug";
constexpr size_t kHeaderSize = 8;
constexpr size_t kTextBufferSize = 992;  // so a line has at most 991 characters

uint32_t g_station = 0;  // 0: no station
int g_socket = -1;
bool g_set_up = false;

// The value's bytes as a 4-byte query would return them: nothing when the
// value is missing, empty or larger than 4 bytes.
bool QueryFourBytes(const char *key, const char *name, uint8_t out[4]) {
    auto value = kavo::platform::Registry_Query(RegistryRoot::CurrentUser, key, name);
    if (!value || value->data.empty() || value->data.size() > 4) return false;
    std::memset(out, 0, 4);
    std::memcpy(out, value->data.data(), value->data.size());
    return true;
}

}  // namespace

void TRACE_ReadLevel() {
    uint8_t data[4];
    if (QueryFourBytes(kLevelKey, "OPP", data)) TRACE_Level = data[0];
}

void TRACE_Open() {
    if (g_set_up) return;
    g_set_up = true;
    g_station = 0;
    uint8_t data[4];
    if (QueryFourBytes(kStationKey, "LogIPAddr", data))
        g_station = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                    static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    if (g_station == 0) return;
    g_socket = kavo::platform::TraceSocket_Open();
}

void TRACE_Printf(uint16_t line_type, const char *format, ...) {
    TRACE_Open();
    if (g_station == 0 || g_socket < 0) return;  // nobody receives the line: nothing to format
    uint8_t datagram[kHeaderSize + kTextBufferSize];
    va_list args;
    va_start(args, format);
    size_t length = TRACE_FormatLine(reinterpret_cast<char *>(datagram + kHeaderSize), kTextBufferSize, format, args);
    va_end(args);
    datagram[0] = static_cast<uint8_t>(line_type);
    datagram[1] = static_cast<uint8_t>(line_type >> 8);
    datagram[2] = static_cast<uint8_t>(length);
    datagram[3] = static_cast<uint8_t>(length >> 8);
    std::memset(datagram + 4, 0, 4);
    kavo::platform::TraceSocket_Send(g_socket, g_station, datagram, kHeaderSize + length);
}
