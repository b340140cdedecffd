// Getters of a property node built from arbitrary bytes: flags, code page,
// parameters and values all come from the input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/prop.h"
#include "fuzz/fuzz_env.h"
#include "host/vcal/record.h"
#include "kavo/kavolib_test.h"

namespace {

constexpr uint32_t kCodePages[] = {0, 65001, 1252, 932, 20932, 50220, 65000, 1200, 28591, 1251};

uint32_t Read32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// Input: 4 bytes of flags, 1 byte code page choice, 1 byte value index,
// then lines: ";text" is a parameter, any other line a value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kavo::fuzz::ScratchDir();
    if (size < 6) return 0;
    // Taken after the set-up and before the record exists; the inner block frees the record before
    // the count is compared.
    const int64_t live = KAVO_TestLiveBlocks();
    {
        vcal::ObjectPtr rec(vcal::NewObject());
        tKAVO_PropNode *node = vcal::AppendNode(rec.get(), 0);
        node->flags = Read32(data);
        const uint8_t page_choice = data[4];
        // Choices below 200 pick from the table: 13 gives 13 % 10 = 3, code page 932. From 200 up
        // the page is the upper three flag bytes, so input bytes 00 E4 04 00 give 0x4E4, which is
        // 1252.
        node->code_page = page_choice < 200 ? kCodePages[page_choice % std::size(kCodePages)] : Read32(data) >> 8;
        // Ranges from 0 to 3 whatever number of values follows, so the getters can also be asked
        // for values the node does not have.
        const uint32_t index = data[5] % 4;
        std::string_view rest(reinterpret_cast<const char *>(data + 6), size - 6);
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            if (!line.empty() && line[0] == ';')
                vcal::AppendParam(node, line.substr(1));
            else
                vcal::AppendValue(node, line);
            // A last line without a line feed is still taken; the rest then becomes empty and the
            // loop ends.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }

        for (uint32_t i = 0; i <= index; ++i) {
            PROP_GetValueUtf8(node, i);
            PROP_GetValueAnsi(node, i);
            PROP_GetValue(node, i);
        }
        PROP_GetDate(node);
        for (const char *word : {"CHARSET", "ENCODING", "VALUE", "TZID", ""}) {
            tKAVO_PropText *param = PROP_FindParam(node->params, word);
            char value[64];
            // The size given is one less than the array, and a word with no matching parameter
            // passes a null text.
            PROP_ParamValue(param ? param->text : nullptr, value, sizeof value - 1);
            if (std::memchr(value, '\0', sizeof value) == nullptr) std::abort();
        }
        for (tKAVO_PropText *param = node->params; param; param = param->next) {
            // A much smaller buffer than above, so that longer parameter texts meet the size
            // limit.
            char value[8];
            PROP_ParamValue(param->text, value, sizeof value - 1);
        }
    }
    if (KAVO_TestLiveBlocks() != live) {
        std::fprintf(stderr, "property getters leaked host blocks\n");
        std::abort();
    }
    return 0;
}
