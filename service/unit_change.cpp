/*
 * Translates a unit change into the helper's argument list and back, with both directions reading
 * the same two tables, so a word added there is written and understood alike. The first argument
 * picks the row of kWords, the second is the service's name, and a third follows for a binary path
 * or a start type. The parser checks form only; whether the name and path are acceptable is left
 * to its caller.
 */
#include "service/unit_change.h"

#include "service/service_ops.h"

namespace {

struct Word {
    UnitChangeKind kind;
    const char* word;
    // True when the third argument is a binary path. The start-type row has a third argument too,
    // but it is a word from kStartTypes, so both directions handle it apart.
    bool takes_path;
};

constexpr Word kWords[] = {
    {UnitChangeKind::install, "create", true},    {UnitChangeKind::repoint, "repoint", true},
    {UnitChangeKind::uninstall, "remove", false}, {UnitChangeKind::start, "start", false},
    {UnitChangeKind::stop, "stop", false},        {UnitChangeKind::start_type, "start-type", false},
};

struct StartTypeWord {
    uint32_t type;
    const char* word;
};

constexpr StartTypeWord kStartTypes[] = {
    {SERVICE_AUTO_START, "automatic"},
    {SERVICE_DEMAND_START, "demand"},
    {SERVICE_DISABLED, "disabled"},
};

const Word* word_of(UnitChangeKind kind) {
    for (const Word& w : kWords)
        if (w.kind == kind)
            return &w;
    return nullptr;
}

std::optional<uint32_t> start_type_of(const std::string& word) {
    for (const StartTypeWord& t : kStartTypes)
        if (word == t.word)
            return t.type;
    return std::nullopt;
}

const char* start_type_word(uint32_t type) {
    for (const StartTypeWord& t : kStartTypes)
        if (type == t.type)
            return t.word;
    // A type outside the table gets no word that start_type_of accepts, so the parser refuses such
    // a change.
    return "";
}

} // namespace

const char* const kUnitChangeUsage =
    "usage: vora-service-helper create|repoint NAME BINARY-PATH, remove|start|stop NAME, or "
    "start-type NAME automatic|demand|disabled";

std::vector<std::string> unit_change_args(const UnitChange& change) {
    const Word* w = word_of(change.kind);
    std::vector<std::string> args{w ? w->word : "", change.name};
    if (w && w->takes_path)
        args.push_back(change.binary_path);
    if (change.kind == UnitChangeKind::start_type)
        args.push_back(start_type_word(change.start_type));
    return args;
}

std::optional<UnitChange> parse_unit_change(const std::vector<std::string>& args) {
    if (args.size() < 2)
        return std::nullopt;
    for (const Word& w : kWords) {
        if (args[0] != w.word)
            continue;
        bool takes_third = w.takes_path || w.kind == UnitChangeKind::start_type;
        // The count must match exactly, which also makes reading args[2] below valid: "start NAME
        // extra" and "create NAME" both give none.
        if (args.size() != (takes_third ? 3u : 2u))
            return std::nullopt;
        UnitChange change{w.kind, args[1], w.takes_path ? args[2] : "", 0};
        if (w.kind == UnitChangeKind::start_type) {
            std::optional<uint32_t> type = start_type_of(args[2]);
            if (!type)
                return std::nullopt;
            change.start_type = *type;
        }
        return change;
    }
    return std::nullopt;
}
