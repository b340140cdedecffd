// ISO 8601 date texts: reading never fails badly, and a valid date can be
// broken down and written in every text form.
#include <string>

#include "common/date.h"
#include "fuzz/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kavo::fuzz::ScratchDir();  // TZ=UTC
    const std::string text = kavo::fuzz::AsText(data, size);
    const DATE_Value value = DATE_FromIso8601(text.c_str());
    if (value.status == DATE_Status::Valid && value.date != DATE_NONE) {
        DATE_Parts parts;
        DATE_ToParts(value.date, &parts);
        DATE_Linear(value.date);
        for (int form = 0; form < 8; ++form) DATE_ToText(value.date, form & 1, form & 2, form & 4);
    }
    return 0;
}
