/*
 * Renders a finished SyncReport as lines of text or as one JSON object, walking the changes in
 * their stored order both times. A change that holds a record is shown through it, while an 'M'
 * entry without one shows the name of its read_result instead. AnchorText gives the anchors of the
 * text form, and AnchorJson those of the JSON form.
 */
#include "host/kavo-host/sync_report.h"

#include "host/kavo-host/json_output.h"
#include "host/kavo-host/text_util.h"
#include "host/plugin/result_names.h"
#include "host/vcal/writer.h"

namespace kavohost {

std::string AnchorText(const tKAVO_Anchor &a) {
    // The array's size goes along as the bound of the fixed-length field. Number 7 with an empty
    // stamp gives "7 -".
    std::string ts = FieldText(a.timestamp, sizeof(a.timestamp));
    return std::to_string(a.number) + " " + (ts.empty() ? "-" : ts);
}

void WriteSyncText(const SyncReport &report, std::ostream &out) {
    out << "database id: " << report.database_id << "\n";
    out << "current anchor: " << AnchorText(report.current) << "\n";
    out << "changes after anchor " << AnchorText(report.after)
        << (report.anchor_from == "remembered" ? " (remembered)" : "") << ":\n";
    if (!report.full_sync_reason.empty()) out << "full synchronisation due: " << report.full_sync_reason << "\n";
    for (const SyncChange &change : report.changes) {
        const tKAVO_ClEntry &e = change.entry;
        out << e.kind << " " << e.number << " " << FieldText(e.timestamp, sizeof(e.timestamp)) << " "
            << FieldText(e.object_id, sizeof(e.object_id)) << "\n";
        // Other kinds end with their header line; only 'M' is followed by an item or the reason it
        // is missing.
        if (e.kind != 'M') continue;
        if (change.record)
            out << WithoutCarriageReturns(vcal::WriteItem(*change.record));
        else
            out << "  (not readable now: " << ResultName(change.read_result) << ")\n";
    }
    size_t count = report.changes.size();
    out << count << (count == 1 ? " change\n" : " changes\n");
}

Json SyncJson(SyncReport &report) {
    Json changes = Json::array();
    for (SyncChange &change : report.changes) {
        const tKAVO_ClEntry &e = change.entry;
        // Both start as null, so each change has both keys. An entry that is not 'M' and has no
        // record keeps null in both.
        Json item = nullptr, error = nullptr;
        if (change.record)
            item = ItemJson(*change.record);
        else if (e.kind == 'M')
            error = ResultName(change.read_result);
        // The kind is a single char, turned into a one-character string here.
        changes.push_back({{"kind", std::string(1, e.kind)},
                           {"number", e.number},
                           {"timestamp", FieldText(e.timestamp, sizeof(e.timestamp))},
                           {"id", FieldText(e.object_id, sizeof(e.object_id))},
                           {"item", item},
                           {"item_error", error}});
    }
    // The flag comes from the reason text, so full_sync_due and full_sync_reason cannot disagree:
    // an empty reason gives false and null.
    bool due = !report.full_sync_reason.empty();
    return {{"database_id", report.database_id},
            {"current_anchor", AnchorJson(report.current)},
            {"after_anchor", AnchorJson(report.after)},
            {"anchor_from", report.anchor_from},
            {"full_sync_due", due},
            {"full_sync_reason", due ? Json(report.full_sync_reason) : Json(nullptr)},
            {"changes", changes},
            {"count", changes.size()}};
}

}  // namespace kavohost
