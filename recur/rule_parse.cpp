// Legacy recurrence rule parser. Each frequency level offers every token to
// its phases (list, duration, nested rule, end date) in that order and stops
// without error at the first token that no remaining phase accepts.
#include "recur/rule_parse.h"

#include <cstring>
#include <string_view>

#include "recur/rule_alloc.h"
#include "recur/rule_tokens.h"

namespace {

using recur::NewZeroed;

// Space-separated tokens of the rule text; only code 32 separates.
class TokenReader {
public:
    // Holds a view of the caller's text, not a copy, so the text must outlive the parse. It must
    // not be null, which ERG_Parse checks first.
    explicit TokenReader(const char *text) : rest_(text) {}

    // The next token; false when the text has run out.
    bool Next(std::string_view *token) {
        size_t start = 0;
        while (start < rest_.size() && rest_[start] == ' ') {
            ++start;
        }
        size_t end = start;
        while (end < rest_.size() && rest_[end] != ' ') {
            ++end;
        }
        *token = rest_.substr(start, end - start);
        rest_ = rest_.substr(end);
        // With the spaces skipped, a token can only be empty at the end of the text. "MO  TU "
        // gives MO, then TU, then false.
        return !token->empty();
    }

private:
    std::string_view rest_;
};

// Passed by reference through the levels, so a nested level continues right after the last token
// its parent read, and an end date found at any depth lands in the one rule.
struct ParseContext {
    TokenReader tokens;
    ERG_Rule *rule;
    ERG_ParseNotes *notes;
};

int ParseLevel(ParseContext &ctx, int32_t kind, void *record);

// Appends a zeroed element to the list whose last link is *tail.
template <class T>
T *Append(T **&tail) {
    T *element = NewZeroed<T>();
    // The element is linked before the caller fills it, so the tree owns it at once and a later
    // failure releases it with the rest. tail is the caller's own pointer; moving it to the new,
    // still null next link keeps the elements in text order without walking the list. On failure
    // the list stays as it was.
    if (element != nullptr) {
        *tail = element;
        tail = &element->next;
    }
    return element;
}

// Returns the address of the null link that ends the list, which is head itself when the list is
// empty.
template <class T>
T **TailOf(T **head) {
    while (*head != nullptr) {
        head = &(*head)->next;
    }
    return head;
}

// Copies the characters because token points into the caller's text, which the rule may outlive.
void StoreEndDate(ERG_Rule *rule, std::string_view token) {
    // ReadEndDate accepts at most ERG_END_DATE_MAX characters.
    std::memcpy(rule->end_date, token.data(), token.size());
    rule->end_date[token.size()] = '\0';
}

// The innermost level, which has no list and no nested rule. Duration and end date may come in
// either order, each once, and unlike in ParseLevel a token that fits neither is an error: "M5 #3
// #4" returns ERG_ERR_SYNTAX at "#4".
int ParseMinutely(ParseContext &ctx, ERG_Minutely *record) {
    record->duration = ERG_DEFAULT_DURATION;
    bool have_duration = false;
    bool have_end_date = false;
    std::string_view token;
    while (ctx.tokens.Next(&token)) {
        int32_t duration = 0;
        if (!have_duration && recur::ReadDuration(token, &duration)) {
            record->duration = duration;
            have_duration = true;
            // Only the top level's record is the one stored in the rule, so "D1 M5 #3" sets the
            // nested duration but leaves the note false.
            if (record == ctx.rule->record) {
                ctx.notes->duration_written = true;
            }
        } else if (!have_end_date && recur::ReadEndDate(token)) {
            StoreEndDate(ctx.rule, token);
            have_end_date = true;
        } else {
            return ERG_ERR_SYNTAX;
        }
    }
    return ERG_OK;
}

// Phase 1 of a daily level. Returns false when an allocation failed;
// *token is then the first token that is not a time, *more false when the
// text ran out.
bool ReadTimes(ParseContext &ctx, ERG_Time **head, std::string_view *token, bool *more) {
    ERG_Time **tail = TailOf(head);
    int32_t hour = 0, minute = 0;
    uint8_t flag = 0;
    while (*more && recur::ReadTime(*token, &hour, &minute, &flag)) {
        ERG_Time *time = Append(tail);
        if (time == nullptr) {
            return false;
        }
        time->hour = hour;
        time->minute = minute;
        time->flag = flag;
        *more = ctx.tokens.Next(token);
    }
    return true;
}

// Each weekday opens a group, and ReadTimes then puts the times that follow into it. "W1 MO 0900
// TU" gives MO with 09:00 and TU without times. A time before the first weekday ends the list,
// because no group exists to hold it.
bool ReadWeekdayGroups(ParseContext &ctx, ERG_Weekly *record, std::string_view *token, bool *more) {
    ERG_WeekdayGroup **tail = &record->groups;
    int32_t day = 0;
    uint8_t flag = 0;
    while (*more && recur::ReadWeekday(*token, &day, &flag)) {
        ERG_WeekdayGroup *group = Append(tail);
        if (group == nullptr) {
            return false;
        }
        group->day = day;
        group->flag = flag;
        *more = ctx.tokens.Next(token);
        if (!ReadTimes(ctx, &group->times, token, more)) {
            return false;
        }
    }
    return true;
}

// An occurrence group fills its occurrences, then its weekdays, then its
// times; an occurrence after the first part opens the next group.
bool ReadOccurrenceGroups(ParseContext &ctx, ERG_MonthlyPos *record, std::string_view *token, bool *more) {
    enum class Part { kOccurrences, kWeekdays, kTimes };
    ERG_OccurrenceGroup **tail = &record->groups;
    ERG_OccurrenceGroup *group = nullptr;
    ERG_Number **occurrences = nullptr;
    ERG_Weekday **weekdays = nullptr;
    ERG_Time **times = nullptr;
    Part part = Part::kOccurrences;
    while (*more) {
        int32_t value = 0;
        uint8_t flag = 0;
        if (recur::ReadOccurrence(*token, &value, &flag)) {
            // Consecutive occurrences share a group; one that follows a weekday or a time starts a
            // new one. "MP1 1+ 2+ MO 1- FR" gives the group 1, 2 with MO and the group -1 with FR.
            // The three tails must then move to the new group, or its items would end up in the
            // previous one.
            if (group == nullptr || part != Part::kOccurrences) {
                group = Append(tail);
                if (group == nullptr) {
                    return false;
                }
                occurrences = &group->occurrences;
                weekdays = &group->weekdays;
                times = &group->times;
                part = Part::kOccurrences;
            }
            ERG_Number *occurrence = Append(occurrences);
            if (occurrence == nullptr) {
                return false;
            }
            occurrence->value = value;
            occurrence->flag = flag;
        } else if (group != nullptr && part != Part::kTimes && recur::ReadWeekday(*token, &value, &flag)) {
            ERG_Weekday *weekday = Append(weekdays);
            if (weekday == nullptr) {
                return false;
            }
            weekday->day = value;
            weekday->flag = flag;
            part = Part::kWeekdays;
        } else if (int32_t minute = 0; group != nullptr && recur::ReadTime(*token, &value, &minute, &flag)) {
            ERG_Time *time = Append(times);
            if (time == nullptr) {
                return false;
            }
            time->hour = value;
            time->minute = minute;
            time->flag = flag;
            part = Part::kTimes;
        } else {
            // Not an allocation failure: the token is left for the duration, nested rule and end
            // date phases. A weekday after a time also gets here, since a group's parts cannot go
            // backwards.
            return true;
        }
        *more = ctx.tokens.Next(token);
    }
    return true;
}

using NumberReader = bool (*)(std::string_view, int32_t *, uint8_t *);

// read decides the syntax and range of the items. The first token it rejects stays in *token for
// the next phase.
bool ReadNumbers(ParseContext &ctx, NumberReader read, ERG_Number **head, std::string_view *token, bool *more) {
    ERG_Number **tail = head;
    int32_t value = 0;
    uint8_t flag = 0;
    while (*more && read(*token, &value, &flag)) {
        ERG_Number *number = Append(tail);
        if (number == nullptr) {
            return false;
        }
        number->value = value;
        number->flag = flag;
        *more = ctx.tokens.Next(token);
    }
    return true;
}

// Kinds a nested rule of a level of the given kind may have.
bool NestingAllowed(int32_t kind, int32_t nested) {
    // A nested kind is always lower than its parent's, which bounds the recursion of ParseLevel
    // and ERG_FreeRecord. The deepest chain has four levels, such as YD, MD, W, M. NestedLevel in
    // the generator applies the same limits, so a change here has to be made there too.
    switch (kind) {
    case ERG_KIND_DAILY:
    case ERG_KIND_WEEKLY: return nested == ERG_KIND_MINUTELY;
    case ERG_KIND_MONTHLY_POS:
    case ERG_KIND_MONTHLY_DAY: return nested >= ERG_KIND_MINUTELY && nested <= ERG_KIND_WEEKLY;
    default: return nested >= ERG_KIND_MINUTELY && nested <= ERG_KIND_MONTHLY_DAY;
    }
}

// The sizes must match the casts by kind in NewRecord, FieldsOf and ERG_FreeRecord. Kinds 5 to 7
// share ERG_NumberLevel.
size_t RecordSize(int32_t kind) {
    switch (kind) {
    case ERG_KIND_MINUTELY: return sizeof(ERG_Minutely);
    case ERG_KIND_DAILY: return sizeof(ERG_Daily);
    case ERG_KIND_WEEKLY: return sizeof(ERG_Weekly);
    case ERG_KIND_MONTHLY_POS: return sizeof(ERG_MonthlyPos);
    default: return sizeof(ERG_NumberLevel);
    }
}

// A zeroed record of kind with its interval; nullptr when out of memory.
void *NewRecord(int32_t kind, int32_t interval) {
    void *record = KAVO_Alloc(RecordSize(kind));
    if (record == nullptr) {
        return nullptr;
    }
    std::memset(record, 0, RecordSize(kind));
    switch (kind) {
    case ERG_KIND_MINUTELY: static_cast<ERG_Minutely *>(record)->interval = interval; break;
    case ERG_KIND_DAILY: static_cast<ERG_Daily *>(record)->interval = interval; break;
    case ERG_KIND_WEEKLY: static_cast<ERG_Weekly *>(record)->interval = interval; break;
    case ERG_KIND_MONTHLY_POS: static_cast<ERG_MonthlyPos *>(record)->interval = interval; break;
    default: static_cast<ERG_NumberLevel *>(record)->interval = interval; break;
    }
    return record;
}

// The fields shared by the records of kinds 2 to 7.
struct LevelFields {
    int32_t *duration;
    int32_t *nested_kind;  // nullptr for daily and weekly, which do not store it
    void **nested;
};

// Returns pointers into the record itself, so ParseLevel can write the fields without knowing the
// record type. Not for minutely, which has no nested record and would fall into the default cast.
LevelFields FieldsOf(int32_t kind, void *record) {
    switch (kind) {
    case ERG_KIND_DAILY: {
        auto *r = static_cast<ERG_Daily *>(record);
        return {&r->duration, nullptr, reinterpret_cast<void **>(&r->nested)};
    }
    case ERG_KIND_WEEKLY: {
        auto *r = static_cast<ERG_Weekly *>(record);
        return {&r->duration, nullptr, reinterpret_cast<void **>(&r->nested)};
    }
    case ERG_KIND_MONTHLY_POS: {
        auto *r = static_cast<ERG_MonthlyPos *>(record);
        return {&r->duration, &r->nested_kind, &r->nested};
    }
    default: {
        auto *r = static_cast<ERG_NumberLevel *>(record);
        return {&r->duration, &r->nested_kind, &r->nested};
    }
    }
}

// Phase 1 for the level's kind; false when an allocation failed.
bool ReadList(ParseContext &ctx, int32_t kind, void *record, std::string_view *token, bool *more) {
    switch (kind) {
    case ERG_KIND_DAILY: return ReadTimes(ctx, &static_cast<ERG_Daily *>(record)->times, token, more);
    case ERG_KIND_WEEKLY: return ReadWeekdayGroups(ctx, static_cast<ERG_Weekly *>(record), token, more);
    case ERG_KIND_MONTHLY_POS: return ReadOccurrenceGroups(ctx, static_cast<ERG_MonthlyPos *>(record), token, more);
    case ERG_KIND_MONTHLY_DAY:
        return ReadNumbers(ctx, recur::ReadDayNumber, &static_cast<ERG_NumberLevel *>(record)->items, token, more);
    case ERG_KIND_YEARLY_MONTH:
        return ReadNumbers(ctx, recur::ReadMonth, &static_cast<ERG_NumberLevel *>(record)->items, token, more);
    default: return ReadNumbers(ctx, recur::ReadYearDay, &static_cast<ERG_NumberLevel *>(record)->items, token, more);
    }
}

int ParseLevel(ParseContext &ctx, int32_t kind, void *record) {
    if (kind == ERG_KIND_MINUTELY) {
        return ParseMinutely(ctx, static_cast<ERG_Minutely *>(record));
    }
    // Minutely has returned above, as FieldsOf covers only kinds 2 to 7. The default duration is
    // set before any token is read, so it also holds when the text ends early.
    LevelFields fields = FieldsOf(kind, record);
    *fields.duration = ERG_DEFAULT_DURATION;

    std::string_view token;
    bool more = ctx.tokens.Next(&token);
    // Afterwards token is the first one the list did not take, and it is meaningful only while
    // more is true.
    if (!ReadList(ctx, kind, record, &token, &more)) {
        return ERG_ERR_MEMORY;
    }
    if (!more) {
        return ERG_OK;
    }
    // Writes straight over the default in the record. Without a duration, the same token goes on
    // to the nested rule check.
    if (recur::ReadDuration(token, fields.duration)) {
        if (record == ctx.rule->record) {
            ctx.notes->duration_written = true;
        }
        if (!ctx.tokens.Next(&token)) {
            return ERG_OK;
        }
    }
    int32_t nested_kind = 0, interval = 0;
    if (recur::ReadFrequency(token, &nested_kind, &interval)) {
        if (!NestingAllowed(kind, nested_kind)) {
            return ERG_ERR_SYNTAX;
        }
        void *nested = NewRecord(nested_kind, interval);
        if (nested == nullptr) {
            return ERG_ERR_MEMORY;
        }
        *fields.nested = nested;
        // Stored together with the pointer, because ERG_FreeRecord needs this kind to release the
        // nested record. Attaching both before the recursion lets ERG_Parse free everything if a
        // deeper level fails.
        if (fields.nested_kind != nullptr) {
            *fields.nested_kind = nested_kind;
        }
        // The nested level takes all remaining tokens, so an end date after a nested rule is read
        // there and not by this level.
        return ParseLevel(ctx, nested_kind, nested);
    }
    if (recur::ReadEndDate(token)) {
        StoreEndDate(ctx.rule, token);
    }
    // Reached with or without an end date; whatever text is left is ignored and the rule read so
    // far stands.
    return ERG_OK;
}

}  // namespace

int ERG_Parse(const char *text, ERG_Rule *rule) {
    ERG_ParseNotes notes;
    return ERG_Parse(text, rule, &notes);
}

// rule and notes must not be null. rule is overwritten without being released, so a tree it still
// holds has to be freed by the caller first.
int ERG_Parse(const char *text, ERG_Rule *rule, ERG_ParseNotes *notes) {
    *rule = ERG_Rule{};
    *notes = ERG_ParseNotes{};
    if (text == nullptr || text[0] == '\0') {
        return ERG_OK;
    }
    ParseContext ctx{TokenReader(text), rule, notes};
    std::string_view token;
    int32_t kind = 0, interval = 0;
    // Text made only of spaces fails here with ERG_ERR_SYNTAX, while empty text has already
    // returned ERG_OK.
    if (!ctx.tokens.Next(&token) || !recur::ReadFrequency(token, &kind, &interval)) {
        return ERG_ERR_SYNTAX;
    }
    rule->kind = kind;
    rule->record = NewRecord(kind, interval);
    if (rule->record == nullptr) {
        *rule = ERG_Rule{};
        return ERG_ERR_MEMORY;
    }
    const int result = ParseLevel(ctx, kind, rule->record);
    if (result != ERG_OK) {
        // ERG_FreeRule leaves end_date alone, so the reset after it is needed to drop an end date
        // stored before the error, as in "M5 20250101 X".
        ERG_FreeRule(rule);
        *rule = ERG_Rule{};
    }
    return result;
}
