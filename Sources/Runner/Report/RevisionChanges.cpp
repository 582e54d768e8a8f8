// The changes of a new model version as text, table rows and the report's section.
#include "RevisionChanges.hpp"

#include <algorithm>

#include "ReportMarkup.hpp"

namespace Runner::Report {

namespace {

// Turns a RevisionChanges into three outputs: a plain-text summary for the console, table rows,
// and an HTML section with CSS that outlines changed zones on the plans. Every output takes its
// words from one of two static text tables, chosen by language through Texts. The tables' kinds
// and fields arrays are indexed by the numeric value of ZoneChangeKind and by the bit position of
// each field flag, so their order must follow that enum and those bits. ChangeRows builds each
// row's strings once. ChangeSectionHtml reuses those rows and pairs row i with changes.zones[i] to
// write its kind class and id attribute, which the selectors from ChangeMarksCss and its
// strike-through rule then match.
struct ChangeTexts {
    std::string heading;  // followed by the previous state's file name
    std::string kinds[4]; // Added, Removed, OtherTop, Changed
    std::vector<std::string> headers;
    std::string fields[8]; // in the order of the ZoneField bits
    std::string notPlayed, noTop, topAreas, top, unchangedOne, unchangedMany, noChanges, newArealists;
    std::string marks; // what the plans' orange outline means
};

// The tables are function-local statics, built on the first call and shared afterwards. Any
// language other than German gets English. The 11 headers match, in order, the 11 cells each
// ChangeRows row has; ChangeSectionHtml also takes headers 6 to 8 (area before, area after,
// difference) for its TOP table.
const ChangeTexts& Texts(Language language)
{
    // Aggregate initialisation fills the members in declaration order: heading, kinds, headers,
    // fields, then nine single strings from notPlayed to marks. Leaving out one entry would shift
    // every later text into the wrong member.
    static const ChangeTexts english = {
        "Changes since",
        {"added", "removed", "to another TOP", "changed"},
        {"Change", "Storey", "Number", "Name", "TOP before", "TOP after", "Area before", "Area after", "Difference",
         "What changed", "Zone id"},
        {"TOP", "area", "quantities 2-5", "number", "name", "category", "outline", "storey"},
        "not played",
        "no TOP",
        "TOP areas",
        "TOP",
        "other TOP unchanged",
        "other TOPs unchanged",
        "no zone changed",
        "new Arealists for",
        "zones added or changed, outlined on the plans; removed zones stand in this table only",
    };
    static const ChangeTexts german = {
        "Änderungen seit",
        {"hinzugefügt", "entfernt", "in ein anderes TOP", "geändert"},
        {"Änderung", "Geschoss", "Nummer", "Name", "TOP vorher", "TOP nachher", "Fläche vorher", "Fläche nachher",
         "Differenz", "Was sich änderte", "Zonen-ID"},
        {"TOP", "Fläche", "Flächen 2-5", "Nummer", "Name", "Kategorie", "Umriss", "Geschoss"},
        "nicht ausgeführt",
        "kein TOP",
        "Flächen der TOPs",
        "TOP",
        "weiteres TOP unverändert",
        "weitere TOPs unverändert",
        "keine Zone geändert",
        "neue Arealists für",
        "hinzugefügte und geänderte Zonen, in den Plänen umrandet; entfernte Zonen stehen nur in dieser Tabelle",
    };
    return language == Language::German ? german : english;
}

// Added and changed zones are outlined on the plans; removed ones are no longer drawn and stand in
// the change table only.
bool MarkedOnPlans(const ZoneChange& change)
{
    return change.kind != ZoneChangeKind::Removed;
}

// Only a positive difference gets a "+" here; zero gets no sign, and a negative value keeps
// whatever FormatArea writes for it.
std::string Signed(Centi difference, Language language)
{
    return (difference > 0 ? "+" : "") + FormatArea(difference, language);
}

// Returns an empty string when the zone lacks that state (an added zone has no before, a removed
// one no after). A state without a TOP shows the noTop text in parentheses, so "no TOP" stays
// distinct from "no state".
std::string TopText(const std::optional<ZoneFacts>& facts, const ChangeTexts& texts)
{
    if (!facts)
        return std::string();
    return facts->top ? *facts->top : "(" + texts.noTop + ")";
}

// The area is the first quantity, rounded with RoundArea; a missing state gives an empty cell
// rather than a zero.
std::string AreaText(const std::optional<ZoneFacts>& facts, Language language)
{
    return facts ? FormatArea(RoundArea(facts->quantities[0]), language) : std::string();
}

// A missing state counts as zero, so an added zone's difference is its whole area after and a
// removed zone's is the negative of its area before. Example: an added zone of 12.5 m² gives 0
// before, 12.5 after and a difference of +12.5.
Centi AreaOf(const std::optional<ZoneFacts>& facts)
{
    return facts ? RoundArea(facts->quantities[0]) : 0;
}

// Checks bits 0 to 7 in order and joins the names of the set bits with ", "; any bit above 7 is
// ignored. Example: fields with bits 0 and 1 set give "TOP, area" in English.
std::string FieldList(unsigned fields, const ChangeTexts& texts)
{
    std::string list;
    for (unsigned bit = 0; bit < 8; ++bit)
        if ((fields & (1u << bit)) != 0)
            list += (list.empty() ? "" : ", ") + texts.fields[bit];
    return list;
}

// What changed in words, with the texts before and after: `name "Bad" -> "Bad 2"`.
std::string Details(const ZoneChange& change, const ChangeTexts& texts)
{
    // Only a zone that has both states (changed or moved to another TOP) gets details; added and
    // removed zones return an empty string.
    if (!change.before || !change.after)
        return std::string();
    std::string details;
    // The loop finds the field's position by shifting until it matches, so `field` must be exactly
    // one single-bit flag among bits 0 to 7. That position picks the field's name from the texts
    // table.
    auto add = [&](unsigned field, const std::string& before, const std::string& after) {
        if ((change.fields & field) == 0)
            return;
        unsigned bit = 0;
        while ((1u << bit) != field)
            ++bit;
        details += (details.empty() ? "" : "; ") + texts.fields[bit];
        // Quantities and outline pass two empty texts, so only their name is written, with no
        // quoted values.
        if (!before.empty() || !after.empty())
            details += " \"" + before + "\" -> \"" + after + "\"";
    };
    // Details are listed as number, name, category, storey, quantities, outline, which is not bit
    // order. The TOP is left out because PrintChangeSummary writes its before and after on its
    // own.
    add(FieldNumber, change.before->number, change.after->number);
    add(FieldName, change.before->name, change.after->name);
    add(FieldCategory, change.before->category, change.after->category);
    add(FieldStorey, std::to_string(change.before->story), std::to_string(change.after->story));
    add(FieldQuantities, "", "");
    add(FieldOutline, "", "");
    return details;
}

} // namespace

// Prefers the state after the change, so a removed zone shows its before state. At least one of
// the two states must be set.
const ZoneFacts& Shown(const ZoneChange& change)
{
    return change.after ? *change.after : *change.before;
}

std::vector<std::string> ChangeHeaders(Language language)
{
    return Texts(language).headers;
}

// Builds one row per zone change, in the order of changes.zones; ChangeSectionHtml relies on that
// order to pair each row with its change.
std::vector<std::vector<std::string>> ChangeRows(const RevisionChanges& changes, Language language)
{
    const ChangeTexts& texts = Texts(language);
    std::vector<std::vector<std::string>> rows;
    rows.reserve(changes.zones.size());
    for (const ZoneChange& change : changes.zones) {
        const ZoneFacts& shown = Shown(change);
        std::string what = FieldList(change.fields, texts);
        // A failed edit appends the notPlayed text and the host's error name after the field list,
        // separated by "; " when the list is not empty.
        if (!change.failure.empty())
            what += (what.empty() ? "" : "; ") + texts.notPlayed + ": " + change.failure;
        rows.push_back({texts.kinds[static_cast<int>(change.kind)], std::to_string(shown.story), shown.number,
                        shown.name, TopText(change.before, texts), TopText(change.after, texts),
                        AreaText(change.before, language), AreaText(change.after, language),
                        Signed(AreaOf(change.after) - AreaOf(change.before), language), what, change.id});
    }
    return rows;
}

// Writes a heading line, then one line per zone, then the TOP area block and the TOPs that get new
// Arealists. The heading names all four kinds even when a count is zero, e.g. "Changes since
// old.json: 2 added, 0 removed, 0 to another TOP, 1 changed".
void PrintChangeSummary(const RevisionChanges& changes, Language language, std::ostream& out)
{
    const ChangeTexts& texts = Texts(language);
    // Counts are indexed by the kind's numeric value, so the kinds must stay numbered 0 to 3.
    std::size_t counts[4] = {};
    for (const ZoneChange& change : changes.zones)
        ++counts[static_cast<int>(change.kind)];
    out << texts.heading << " " << changes.previousName << ":";
    if (changes.zones.empty())
        out << " " << texts.noChanges;
    else
        for (int kind = 0; kind < 4; ++kind)
            out << (kind == 0 ? " " : ", ") << counts[kind] << " " << texts.kinds[kind];
    out << "\n";
    for (const ZoneChange& change : changes.zones) {
        const ZoneFacts& shown = Shown(change);
        out << "  " << texts.kinds[static_cast<int>(change.kind)] << ": " << shown.number << " " << shown.name << " ["
            << change.id << "]";
        // An added or removed zone has a single state, so its line shows that state's TOP and the
        // area Shown picks (after for added, before for removed).
        if (change.kind == ZoneChangeKind::Added || change.kind == ZoneChangeKind::Removed) {
            out << ", " << TopText(change.kind == ZoneChangeKind::Added ? change.after : change.before, texts) << ", "
                << FormatArea(RoundArea(shown.quantities[0]), language) << " m²";
        } else {
            // Both TOPs are written only when the TOP bit is set; otherwise only the current TOP
            // appears.
            if ((change.fields & FieldTop) != 0)
                out << ", " << TopText(change.before, texts) << " -> " << TopText(change.after, texts);
            else
                out << ", " << TopText(change.after, texts);
            const Centi before = AreaOf(change.before), after = AreaOf(change.after);
            out << ", " << FormatArea(before, language) << " -> " << FormatArea(after, language) << " m² ("
                << Signed(after - before, language) << ")";
            if (const std::string details = Details(change, texts); !details.empty())
                out << "; " << details;
        }
        if (!change.failure.empty())
            out << "; " << texts.notPlayed << ": " << change.failure;
        out << "\n";
    }
    // The block is written when some TOP's area changed or when some TOPs stayed unchanged; in the
    // second case only the count line follows.
    if (!changes.tops.empty() || changes.unchangedTops > 0) {
        out << "  " << texts.topAreas << ":\n";
        for (const TopAreaChange& top : changes.tops)
            out << "    " << top.top << ": " << FormatArea(top.before, language) << " -> "
                << FormatArea(top.after, language) << " m² (" << Signed(top.after - top.before, language) << ")\n";
        if (changes.unchangedTops > 0)
            out << "    " << changes.unchangedTops << " "
                << (changes.unchangedTops == 1 ? texts.unchangedOne : texts.unchangedMany) << "\n";
    }
    if (!changes.newArealistTops.empty()) {
        out << "  " << texts.newArealists << ":";
        for (const std::string& top : changes.newArealistTops)
            out << " " << top;
        out << "\n";
    }
}

// Every piece of text goes through AppendEscaped, including the file name and the zone ids in
// data-id.
std::string ChangeSectionHtml(const RevisionChanges& changes, Language language)
{
    const ChangeTexts& texts = Texts(language);
    std::string out = "<section class=\"changes\"><h2>";
    AppendEscaped(out, texts.heading + " " + changes.previousName);
    out += "</h2>";
    if (changes.zones.empty()) {
        out += "<p class=\"muted\">";
        AppendEscaped(out, texts.noChanges);
        out += "</p>";
    } else {
        // The key that explains the orange outline is written only if at least one change is drawn
        // on the plans.
        if (std::any_of(changes.zones.begin(), changes.zones.end(), MarkedOnPlans)) {
            out += "<p class=\"muted\"><span class=\"swatch changed\"></span> ";
            AppendEscaped(out, texts.marks);
            out += "</p>";
        }
        out += "<table class=\"changes\"><thead><tr>";
        for (const std::string& header : texts.headers) {
            out += "<th>";
            AppendEscaped(out, header);
            out += "</th>";
        }
        out += "</tr></thead><tbody>";
        const auto rows = ChangeRows(changes, language);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            out += "<tr class=\"change-";
            // The class is "change-" followed by the kind number; ChangeMarksCss strikes through
            // rows of class change-1.
            out += std::to_string(static_cast<int>(changes.zones[i].kind));
            out += "\" data-id=\"";
            AppendEscaped(out, changes.zones[i].id);
            out += "\">";
            for (std::size_t column = 0; column < rows[i].size(); ++column) {
                // Cells 6 to 8 hold the two areas and the difference and get the num class.
                out += column >= 6 && column <= 8 ? "<td class=\"num\">" : "<td>";
                AppendEscaped(out, rows[i][column]);
                out += "</td>";
            }
            out += "</tr>";
        }
        out += "</tbody></table>";
    }
    if (!changes.tops.empty()) {
        out += "<table class=\"change-tops\"><thead><tr>";
        // Reuses the area and difference headers of the zone table after the TOP header, so both
        // tables label those columns alike.
        for (const std::string* header : {&texts.top, &texts.headers[6], &texts.headers[7], &texts.headers[8]}) {
            out += "<th>";
            AppendEscaped(out, *header);
            out += "</th>";
        }
        out += "</tr></thead><tbody>";
        for (const TopAreaChange& top : changes.tops) {
            out += "<tr><td>";
            AppendEscaped(out, top.top);
            for (const std::string& value : {FormatArea(top.before, language), FormatArea(top.after, language),
                                             Signed(top.after - top.before, language)}) {
                out += "</td><td class=\"num\">";
                AppendEscaped(out, value);
            }
            out += "</td></tr>";
        }
        out += "</tbody></table>";
    }
    // The unchanged count appears even when no TOP table was written above it.
    if (changes.unchangedTops > 0) {
        out += "<p class=\"muted\">";
        AppendEscaped(out, std::to_string(changes.unchangedTops) + " " +
                               (changes.unchangedTops == 1 ? texts.unchangedOne : texts.unchangedMany));
        out += "</p>";
    }
    out += "</section>";
    return out;
}

// Builds one attribute selector per added or changed zone, joined by ",\n", all sharing one rule
// block. With no marked zone it returns an empty string, so neither the swatch rule nor the
// strike-through rule is written.
std::string ChangeMarksCss(const RevisionChanges& changes)
{
    // A thick orange outline, and a swatch of it for the change section's key.
    std::string css;
    for (const ZoneChange& change : changes.zones) {
        if (!MarkedOnPlans(change))
            continue;
        css += css.empty() ? "" : ",\n";
        css += ".zones path[data-id=\"";
        for (const char c : change.id)
            if (c == '"' || c == '\\' || c == '<' || c == '>') {
                // A CSS escape: the character's code in hexadecimal, ended by a space.
                static const char digits[] = "0123456789abcdef";
                const unsigned code = static_cast<unsigned char>(c);
                // Example: a '"' (code 0x22) becomes a backslash, "22" and a space, so the id
                // cannot end the quoted selector value.
                css += {'\\', digits[code >> 4], digits[code & 15], ' '};
            } else
                css += c;
        css += "\"]";
    }
    if (css.empty())
        return css;
    return css + " { stroke: #e8590c; stroke-width: 4px; stroke-dasharray: none; }\n"
                 ".swatch.changed { border: 3px solid #e8590c; background: #fff; }\n"
                 "table.changes tr.change-1 td { text-decoration: line-through; color: #86868b; }\n";
}

} // namespace Runner::Report
