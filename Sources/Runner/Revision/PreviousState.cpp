// Opening a dump as the previous state of a building, and one table of settings for both versions.
#include "PreviousState.hpp"

#include <algorithm>
#include <map>

#include "../Project/ProjectLoader.hpp"

namespace Runner::Revision {

namespace {

// Gives each table the entries, by index, that only the other one has, as `copy` makes them.
template <typename Entry, typename Copy>
void ShareEntries(std::vector<Entry>& previous, std::vector<Entry>& next, Copy copy)
{
    const auto lacks = [](const std::vector<Entry>& table, const Entry& entry) {
        return std::none_of(table.begin(), table.end(), [&](const Entry& e) { return e.index == entry.index; });
    };
    const std::vector<Entry> previousBefore = previous;
    for (const Entry& entry : next)
        if (lacks(previousBefore, entry))
            previous.push_back(copy(entry));
    for (const Entry& entry : previousBefore)
        if (lacks(next, entry))
            next.push_back(copy(entry));
}

void MergeStories(Host::Project& previous, Host::Project& next)
{
    ShareEntries(previous.stories, next.stories, [](const Host::Story& story) { return story; });
    const auto byIndex = [](const Host::Story& a, const Host::Story& b) { return a.index < b.index; };
    std::sort(previous.stories.begin(), previous.stories.end(), byIndex);
    std::sort(next.stories.begin(), next.stories.end(), byIndex);
}

// A layer one version lacked starts visible and unlocked there.
void MergeLayers(Host::Project& previous, Host::Project& next)
{
    ShareEntries(previous.layers, next.layers, [](const Host::Layer& layer) {
        return Host::Layer{layer.index, layer.name, 0};
    });
}

// The new version's category slots in the previous state's table: found by code, or appended to
// it. Both versions then have that table, and the new version's zones its slots.
void MergeCategories(Host::Project& previous, Host::Project& next)
{
    std::map<API_AttributeIndex, API_AttributeIndex> renumbered;
    for (const Host::ZoneCategory& category : next.zoneCategories) {
        if (category.deleted)
            continue;
        const auto found =
            std::find_if(previous.zoneCategories.begin(), previous.zoneCategories.end(),
                         [&](const Host::ZoneCategory& c) { return !c.deleted && c.code == category.code; });
        if (found != previous.zoneCategories.end()) {
            renumbered[category.index] = found->index;
            continue;
        }
        Host::ZoneCategory added = category;
        added.index = API_AttributeIndex(previous.zoneCategories.size() + 1);
        previous.zoneCategories.push_back(added);
        renumbered[category.index] = added.index;
    }
    for (const Host::StoredElement* stored : next.elements.OfType(API_ZoneID)) {
        const auto found = renumbered.find(stored->element.category);
        if (found != renumbered.end() && found->second != stored->element.category)
            next.elements.Edit(stored->element.guid)->category = found->second;
    }
    next.zoneCategories = previous.zoneCategories;
}

} // namespace

Status LoadPreviousState(const std::string& path, const std::vector<Host::LibPart>& library, Host::Project& previous)
{
    std::string text;
    if (Status status = ReadTextFile(path, text); !status)
        return status;
    Status status = LoadDumpText(text, path, library, previous);
    if (!status && text.find("\"zoneCategories\"") == std::string::npos &&
        text.find("\"palette\"") != std::string::npos)
        return Status::BadInput(
            status.Message() + " (a dump written before dumps held their storeys and zone categories: write it again)");
    return status;
}

void MergeSettings(Host::Project& previous, Host::Project& next)
{
    MergeStories(previous, next);
    MergeLayers(previous, next);
    MergeCategories(previous, next);
}

} // namespace Runner::Revision
