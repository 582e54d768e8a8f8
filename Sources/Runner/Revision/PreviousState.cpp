// Opening a dump as the previous state of a building, and one table of settings for both versions.
#include "PreviousState.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "../Project/ProjectLoader.hpp"

namespace Runner::Revision {

namespace {

void MergeStories(Host::Project& previous, Host::Project& next)
{
    const auto has = [](const Host::Project& project, short index) {
        return std::any_of(project.stories.begin(), project.stories.end(),
                           [&](const Host::Story& story) { return story.index == index; });
    };
    const std::vector<Host::Story> previousOnly = [&] {
        std::vector<Host::Story> stories;
        for (const Host::Story& story : previous.stories)
            if (!has(next, story.index))
                stories.push_back(story);
        return stories;
    }();
    for (const Host::Story& story : next.stories)
        if (!has(previous, story.index))
            previous.stories.push_back(story);
    next.stories.insert(next.stories.end(), previousOnly.begin(), previousOnly.end());
    const auto byIndex = [](const Host::Story& a, const Host::Story& b) { return a.index < b.index; };
    std::sort(previous.stories.begin(), previous.stories.end(), byIndex);
    std::sort(next.stories.begin(), next.stories.end(), byIndex);
}

void MergeLayers(Host::Project& previous, Host::Project& next)
{
    std::vector<Host::Layer> previousOnly;
    for (const Host::Layer& layer : previous.layers)
        if (next.FindLayer(layer.index) == nullptr)
            previousOnly.push_back({layer.index, layer.name, 0});
    // A layer one version lacked starts visible and unlocked there.
    for (const Host::Layer& layer : next.layers)
        if (previous.FindLayer(layer.index) == nullptr)
            previous.layers.push_back({layer.index, layer.name, 0});
    next.layers.insert(next.layers.end(), previousOnly.begin(), previousOnly.end());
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
