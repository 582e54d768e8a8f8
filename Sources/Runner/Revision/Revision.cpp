// Preparing and playing a new version of a model on the previous state.
#include "Revision.hpp"

#include <thread>

#include "../../Host/Model/ErrorNames.hpp"
#include "../Import/Importer.hpp"
#include "../Import/ModelFile.hpp"
#include "../Project/ProjectLoader.hpp"
#include "../Project/StateDump.hpp"
#include "PreviousState.hpp"

namespace Runner::Revision {

namespace {

// Builds the previous state and the new version of a building as two projects, merges their
// settings, and compares their zones; it then plays the resulting edits in the host and finds the
// TOPs that need new Arealists. The two PrepareRevision overloads differ only in how the new
// version arrives: one reads it from a path, the other takes JSON that is already parsed. Both go
// through Prepare, which loads the previous state on a second thread. Only on success does Prepare
// move that previous state into `opened` and the zone diff into `diff`. PlayEdits then writes any
// host error onto the change each edit belongs to.
Status ReadNewVersion(const std::string& path, const Import::ImportOptions& options, Json& model,
                      Import::ImportSummary* summary)
{
    // A recognised model file goes through the importer; the import summary is handed out only
    // when the caller passed somewhere to put it. Any other path is read as JSON text.
    if (Import::IsModelFile(path)) {
        Import::ImportResult result;
        if (Status status = Import::ImportModelFile(path, options, result); !status)
            return status;
        model = std::move(result.project);
        if (summary != nullptr)
            *summary = std::move(result.summary);
        return Status::Ok();
    }
    std::string text;
    if (Status status = ReadTextFile(path, text); !status)
        return status;
    return ParseJsonText(text, path, model);
}

Status LoadNewVersion(Json model, const std::string& modelPath, const std::vector<Host::LibPart>& library,
                      Host::Project& next)
{
    // Anything but an object at the top is rejected, and the message names the type that was
    // found.
    if (!model.is_object())
        return Status::BadInput(modelPath + ": expected a JSON object at the top, got " + JsonReader::TypeName(model));
    return LoadProjectJson(model, modelPath, library, next);
}

// Both versions read, then one table of settings for them and the zones compared. The previous
// state is read on a thread of its own while `readNext` reads and loads the new version: the two
// do not meet before their settings are merged. A bad previous state is reported before anything
// the new version has to say, as when it was read first.
template <typename ReadNext>
Status Prepare(const std::string& previousPath, const std::string& modelPath, const std::vector<Host::LibPart>& library,
               Host::Project& opened, ZoneDiff& diff, ReadNext readNext)
{
    // The projects are locals, so on any failure the caller's `opened` and `diff` stay as they
    // were.
    Host::Project before, next;
    Status previous = Status::Ok();
    std::jthread reader([&] { previous = LoadPreviousState(previousPath, library, before).Prefixed("--since: "); });
    const Status model = readNext(next);
    // The reader thread writes `previous` and `before`, so it must be joined before either is
    // read.
    reader.join();
    // The previous state's error is returned even when the new version failed too.
    if (!previous)
        return previous;
    if (!model)
        return model;

    MergeSettings(before, next);
    // New Arealists are made with the new version's label tool.
    before.labelTool = next.labelTool;

    ZoneDiff made = DiffZones(before, next);
    // Zero zones in common means the diff would compare two unrelated buildings, so preparation
    // stops here.
    if (made.commonZones == 0)
        return Status::BadInput("--since: " + previousPath + " and " + modelPath +
                                " have no zone GUID in common: not two versions of one building");
    made.changes.previousName = previousPath;
    opened = std::move(before);
    diff = std::move(made);
    return Status::Ok();
}

} // namespace

Status PrepareRevision(const std::string& previousPath, const std::string& modelPath,
                       const Import::ImportOptions& options, const std::vector<Host::LibPart>& library,
                       Host::Project& opened, ZoneDiff& diff, Import::ImportSummary* summary)
{
    // `summary` is captured by reference and filled only when the new version came from a model
    // file.
    return Prepare(previousPath, modelPath, library, opened, diff, [&](Host::Project& next) {
        Json model;
        if (Status read = ReadNewVersion(modelPath, options, model, summary); !read)
            return read;
        return LoadNewVersion(std::move(model), modelPath, library, next);
    });
}

Status PrepareRevision(const std::string& previousPath, Json model, const std::string& modelPath,
                       const std::vector<Host::LibPart>& library, Host::Project& opened, ZoneDiff& diff)
{
    return Prepare(previousPath, modelPath, library, opened, diff,
                   [&](Host::Project& next) { return LoadNewVersion(std::move(model), modelPath, library, next); });
}

void PlayEdits(Host::Application& app, const std::vector<ZoneEdit>& edits, Report::RevisionChanges& changes)
{
    // Edits are played in order, and a failing edit does not stop the ones after it.
    for (const ZoneEdit& edit : edits) {
        GSErrCode code = NoError;
        switch (edit.action) {
        case ZoneEdit::Action::Add: {
            API_Guid added;
            code = app.AddZone(edit.zone, added);
            break;
        }
        case ZoneEdit::Action::Delete:
            code = app.DeleteElement(edit.guid);
            break;
        case ZoneEdit::Action::SetTop: {
            Host::ParamValue value;
            // An edit without a TOP removes the parameter instead of writing an empty text.
            value.remove = !edit.top;
            if (edit.top)
                value.text = GS::UniString(*edit.top);
            code = app.SetZoneParam(edit.guid, "stApartmentId", value);
            break;
        }
        case ZoneEdit::Action::Move:
            code = app.MoveElement(edit.guid, edit.dx, edit.dy);
            break;
        case ZoneEdit::Action::Edit: {
            const Host::Project& project = app.GetProject();
            // Copies the new version's story, category, number, name, quantities, position and
            // polygon into the zone. It then sets the stamp from the new zone's stApartmentId, or
            // from nullopt when that parameter is absent.
            code = app.SetZone(edit.guid, [&](Host::Element& zone) {
                const Host::Element& next = edit.zone;
                zone.story = next.story;
                zone.category = next.category;
                zone.number = next.number;
                zone.name = next.name;
                zone.quantities = next.quantities;
                zone.pos = next.pos;
                zone.polygon = next.polygon;
                const Host::Param* top = FindParam(next, "stApartmentId");
                SetZoneStamp(project, zone,
                             top != nullptr ? std::optional<std::string>(top->text.ToUtf8()) : std::nullopt);
            });
            break;
        }
        }
        // The error name goes onto changes.zones at the edit's change index, which must lie inside
        // that vector.
        if (code != NoError)
            changes.zones[edit.change].failure = Host::APIErrorName(code);
    }
}

// Collects the TOP names of zones that are not deleted and carry stApartmentId, and that neither
// an Arealist (by al_apartmentId) nor `topsBefore` already covers. The set keeps each name once,
// in sorted order.
std::set<std::string> TopsToCreate(const Host::Project& project, const std::set<std::string>& topsBefore)
{
    std::set<std::string> served;
    for (const Host::Element& element : project.elements)
        if (IsArealist(project, element))
            if (const Host::Param* top = FindParam(element, "al_apartmentId"))
                served.insert(top->text.ToUtf8());
    std::set<std::string> wanted;
    for (const Host::Element& zone : project.elements) {
        if (zone.type != API_ZoneID || zone.deleted)
            continue;
        const Host::Param* top = FindParam(zone, "stApartmentId");
        if (top == nullptr)
            continue;
        const std::string name = top->text.ToUtf8();
        if (served.count(name) == 0 && topsBefore.count(name) == 0)
            wanted.insert(name);
    }
    return wanted;
}

} // namespace Runner::Revision
