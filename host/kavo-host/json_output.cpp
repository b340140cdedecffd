/*
 * Turns plug-in records and anchors into JSON values and prints them. ItemJson walks the record's
 * slots and their linked nodes, decoding values through PROP_GetValueUtf8, and WriteJson turns the
 * finished document into text.
 */
#include "host/kavo-host/json_output.h"

#include <cstring>

#include "common/prop.h"
#include "host/kavo-host/text_util.h"
#include "host/vcal/slots.h"

namespace kavohost {
namespace {

// The first value of the first node of a slot, as text; null when none.
Json FirstValue(tKAVO_Object &rec, const char *property) {
    // A negative slot means that this kind of item has no place for the property, so it must be
    // tested before it is used as an index.
    int slot = vcal::SlotOfProperty(rec.item_kind, property);
    if (slot < 0 || !rec.fields[slot] || !rec.fields[slot]->values) return nullptr;
    return WithoutCarriageReturns(PROP_GetValueUtf8(rec.fields[slot], 0));
}

}  // namespace

// strnlen stops at size, so a field filled to its last byte without a terminator is not read past
// its end.
std::string FieldText(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

Json ItemJson(tKAVO_Object &rec) {
    // Json::array() makes an item without properties show as [] and not as null.
    Json properties = Json::array();
    for (int slot = 0; slot < KAVO_FIELD_SLOTS; ++slot) {
        std::string name(vcal::PropertyOfSlot(rec.item_kind, slot));
        for (tKAVO_PropNode *node = rec.fields[slot]; node; node = node->next) {
            Json parameters = Json::array(), values = Json::array();
            for (const tKAVO_PropText *p = node->params; p; p = p->next)
                if (p->text) parameters.push_back(p->text);
            // Counts along with v, because the getter takes the value's position in the node and
            // not the list element.
            uint32_t index = 0;
            for (const tKAVO_PropText *v = node->values; v; v = v->next, ++index)
                values.push_back(WithoutCarriageReturns(PROP_GetValueUtf8(node, index)));
            // A slot without a property name is still reported, counted from one: index 4 becomes
            // "slot 5".
            properties.push_back({{"name", name.empty() ? "slot " + std::to_string(slot + 1) : name},
                                  {"parameters", parameters},
                                  {"values", values}});
        }
    }
    const char *kind = rec.item_kind == KAVO_ITEM_EVENT ? "event" : rec.item_kind == KAVO_ITEM_TASK ? "task" : "other";
    return {{"id", FieldText(rec.id, sizeof(rec.id))},
            {"kind", kind},
            {"all_day", rec.all_day != 0},
            {"summary", FirstValue(rec, "SUMMARY")},
            {"start", FirstValue(rec, "DTSTART")},
            {"properties", properties}};
}

Json AnchorJson(const tKAVO_Anchor &anchor) {
    std::string stamp = FieldText(anchor.timestamp, sizeof(anchor.timestamp));
    // Both branches are wrapped in Json because the conditional operator needs one common type.
    return {{"number", anchor.number}, {"timestamp", stamp.empty() ? Json(nullptr) : Json(stamp)}};
}

void WriteJson(std::ostream &out, const Json &document) {
    // The default error handler would throw on bytes that are not UTF-8.
    out << document.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

}  // namespace kavohost
