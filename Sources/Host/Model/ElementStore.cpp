// The element store: lookups that stay exact after every change, and changes that record the
// before-image of what they touch in the attached journal.
#include "ElementStore.hpp"

#include <algorithm>

#include "Journal.hpp"

namespace Host {

namespace {

// Ordering test for the binary searches on creation order: it is true only when the stored element
// is strictly earlier, so std::lower_bound lands on the first element whose order is equal or
// later.
bool EarlierCreated(const StoredElement* stored, UInt64 creationOrder)
{
    return stored->element.creationOrder < creationOrder;
}

} // namespace

bool StoredElement::operator==(const StoredElement& other) const
{
    // Equality covers the element and both link lists, and leaves packedParams out of the
    // comparison.
    return SameElement(element, other.element) && linksFrom == other.linksFrom && linksTo == other.linksTo;
}

// This delegates to assignment, which starts from default members: empty indexes, no shortcuts and
// no journal.
ElementStore::ElementStore(const ElementStore& other)
{
    *this = other;
}

// A copy is a value of its own: it records nothing until a journal is attached to it.
ElementStore& ElementStore::operator=(const ElementStore& other)
{
    // Without this guard, order.clear() would destroy the source's elements before they are
    // copied.
    if (this == &other)
        return *this;
    order.clear();
    order.reserve(other.order.size());
    for (const auto& stored : other.order)
        order.push_back(std::make_unique<StoredElement>(*stored));
    nextCreationOrder = other.nextCreationOrder;
    generatedGuids = other.generatedGuids;
    journal = nullptr;
    // The source's indexes hold pointers into the source, so all three indexes are rebuilt from
    // the copied elements.
    Reindex();
    return *this;
}

void ElementStore::Reindex()
{
    // The shortcuts may point at elements that are about to be re-indexed, so they are dropped
    // first.
    shortcuts.Forget();
    byGuid.Clear();
    byGuid.Reserve(order.size());
    byType.clear();
    byId.Clear();
    byId.Reserve(order.size());
    for (const auto& stored : order) {
        byGuid.Insert(stored->element.guid, stored.get());
        // Walking `order` fills each type list in creation order, which the binary searches in
        // Insert and Remove depend on.
        byType[Int32(stored->element.type)].push_back(stored.get());
        IndexId(stored.get());
    }
}

void ElementStore::IndexId(const StoredElement* stored)
{
    byId.Insert(stored);
}

void ElementStore::UnindexId(const StoredElement* stored)
{
    byId.Erase(stored);
}

const Element* ElementStore::FindById(const std::string& id) const
{
    const StoredElement* found = byId.Find(id);
    return found == nullptr ? nullptr : &found->element;
}

const StoredElement* ElementStore::FindStored(const API_Guid& guid) const
{
    // The element found last (the add-on reads an element, then its memo or links), or the
    // list's next one, before the table.
    Shortcuts& at = shortcuts;
    if (at.lastFound != nullptr && at.lastFound->element.guid == guid)
        return at.lastFound;
    const StoredElement* found = nullptr;
    // A hit advances the cursor, so reading a list [A, B, C] as A then B takes slots 0 and 1. A
    // miss leaves the cursor where it is and falls back to the table.
    if (at.listedNext < at.listed.size() && at.listed[at.listedNext]->element.guid == guid)
        found = at.listed[at.listedNext++];
    else
        found = byGuid.Find(guid);
    // Only a hit replaces lastFound, so a lookup of an unknown GUID keeps the previous shortcut.
    if (found != nullptr)
        at.lastFound = found;
    return found;
}

void ElementStore::RememberList(std::vector<const StoredElement*> elements) const
{
    shortcuts.listed = std::move(elements);
    shortcuts.listedNext = 0;
}

StoredElement* ElementStore::FindMutable(const API_Guid& guid)
{
    // Changes go straight to the table and neither read nor move the shortcuts.
    return byGuid.Find(guid);
}

const Element* ElementStore::Find(const API_Guid& guid) const
{
    const StoredElement* stored = FindStored(guid);
    return stored == nullptr ? nullptr : &stored->element;
}

const LinkList* ElementStore::LinksFrom(const API_Guid& guid) const
{
    const StoredElement* stored = FindStored(guid);
    return stored == nullptr ? nullptr : &stored->linksFrom;
}

const std::vector<const StoredElement*>& ElementStore::OfType(API_ElemTypeID type) const
{
    // This static empty vector lets a reference be returned for an unused type without inserting
    // an entry into byType.
    static const std::vector<const StoredElement*> none;
    auto found = byType.find(Int32(type));
    return found == byType.end() ? none : found->second;
}

void ElementStore::Note(const API_Guid& guid, unsigned parts)
{
    // The state passed is the one before the change, so every caller notes first and modifies
    // after. For Add the element is not stored yet, so FindStored yields null.
    if (journal != nullptr)
        journal->NoteElement(guid, FindStored(guid), parts);
}

void ElementStore::NoteCounters()
{
    if (journal != nullptr)
        journal->NoteCounters(GetCounters());
}

Element* ElementStore::Edit(const API_Guid& guid)
{
    StoredElement* stored = FindMutable(guid);
    if (stored == nullptr)
        return nullptr;
    Note(guid, ElementImage::Data);
    // The caller may change anything through the returned pointer, so the packed parameters built
    // from the old data are dropped.
    stored->packedParams.Drop();
    return &stored->element;
}

Element& ElementStore::Add(Element element)
{
    // The callers hand out fresh GUIDs; a taken one leaves the store as it is rather than
    // giving one GUID two elements.
    if (StoredElement* taken = FindMutable(element.guid)) {
        // Nothing is noted here and no creation order is used up.
        taken->packedParams.Drop();
        return taken->element;
    }
    Note(element.guid, ElementImage::Whole);
    // Counters are noted before the increment. With nextCreationOrder at 5, the journal sees 5,
    // the element gets 5, and the store moves on to 6.
    NoteCounters();
    element.creationOrder = nextCreationOrder++;
    auto stored = std::make_unique<StoredElement>();
    stored->element = std::move(element);
    StoredElement* added = stored.get();
    Insert(std::move(stored));
    return added->element;
}

bool ElementStore::Link(const API_Guid& from, const API_Guid& to, GSFlags flags)
{
    StoredElement* source = FindMutable(from);
    StoredElement* target = FindMutable(to);
    // A link that already exists is refused, so each pair appears at most once. Only the source
    // side keeps the flags, while linksTo gets 0.
    if (source == nullptr || target == nullptr || source->linksFrom.Contains(to))
        return false;
    // Both ends are noted because both link lists change.
    Note(from, ElementImage::Links);
    Note(to, ElementImage::Links);
    source->linksFrom.Add(to, flags);
    target->linksTo.Add(from, 0);
    return true;
}

bool ElementStore::Unlink(const API_Guid& from, const API_Guid& to)
{
    StoredElement* source = FindMutable(from);
    StoredElement* target = FindMutable(to);
    if (source == nullptr || target == nullptr || !source->linksFrom.Contains(to))
        return false;
    Note(from, ElementImage::Links);
    Note(to, ElementImage::Links);
    source->linksFrom.Remove(to);
    target->linksTo.Remove(from);
    return true;
}

void ElementStore::UnlinkAll(const API_Guid& guid)
{
    StoredElement* stored = FindMutable(guid);
    if (stored == nullptr)
        return;
    for (const LinkList::Entry& entry : stored->linksFrom.Entries())
        Unlink(guid, entry.partner);
    for (const LinkList::Entry& entry : stored->linksTo.Entries())
        Unlink(entry.partner, guid);
}

void ElementStore::Reserve(std::size_t count)
{
    order.reserve(count);
    byGuid.Reserve(count);
    byId.Reserve(count);
}

bool ElementStore::Rename(const API_Guid& guid, const std::string& id)
{
    StoredElement* stored = FindMutable(guid);
    if (stored == nullptr)
        return false;
    // The element is unindexed while its old id is still set and indexed again after the new id is
    // in place, so byId never holds an entry for an id the element no longer has.
    UnindexId(stored);
    stored->element.id = id;
    IndexId(stored);
    return true;
}

UInt64 ElementStore::NextGeneratedNumber()
{
    // The counter is noted before it grows. A fresh store hands out 1 first.
    NoteCounters();
    return ++generatedGuids;
}

void ElementStore::SetCounters(const Counters& counters)
{
    // Nothing is noted here, since undo uses this to put counters back.
    nextCreationOrder = counters.nextCreationOrder;
    generatedGuids = counters.generatedGuids;
}

// Elements are kept sorted by creation order. Undo removes and redo re-adds the newest elements,
// so both are O(1) at the end of the vectors; the binary search handles any other place.
void ElementStore::Insert(std::unique_ptr<StoredElement> stored)
{
    const UInt64 creationOrder = stored->element.creationOrder;
    StoredElement* raw = stored.get();
    shortcuts.Forget();
    // With orders [1, 2, 4], inserting 3 lands before 4, giving [1, 2, 3, 4].
    auto at = std::lower_bound(order.begin(), order.end(), creationOrder, [](const auto& existing, UInt64 value) {
        return EarlierCreated(existing.get(), value);
    });
    order.insert(at, std::move(stored));
    // The GUID must not be present yet. Add checks this, and Restore inserts only when FindMutable
    // fails.
    byGuid.Insert(raw->element.guid, raw);
    IndexId(raw);
    auto& ofType = byType[Int32(raw->element.type)];
    ofType.insert(std::lower_bound(ofType.begin(), ofType.end(), creationOrder, EarlierCreated), raw);
}

void ElementStore::Remove(const API_Guid& guid)
{
    // The shortcuts are forgotten even when the GUID turns out to be unknown.
    shortcuts.Forget();
    const StoredElement* stored = byGuid.Find(guid);
    if (stored == nullptr)
        return;
    const UInt64 creationOrder = stored->element.creationOrder;
    auto& ofType = byType[Int32(stored->element.type)];
    auto inType = std::lower_bound(ofType.begin(), ofType.end(), creationOrder, EarlierCreated);
    // lower_bound gives the first element at or after this order, so it is erased only when it is
    // this very element.
    if (inType != ofType.end() && *inType == stored)
        ofType.erase(inType);
    // The indexes are cleared before order.erase, because that erase destroys the StoredElement
    // that `stored` points to.
    UnindexId(stored);
    byGuid.Erase(guid);
    auto at = std::lower_bound(order.begin(), order.end(), creationOrder, [](const auto& existing, UInt64 value) {
        return EarlierCreated(existing.get(), value);
    });
    if (at != order.end() && at->get() == stored)
        order.erase(at);
}

void ElementStore::Restore(const API_Guid& guid, const ElementImage& image)
{
    if (!image.exists) {
        // An image of an element that did not exist means the step created it, so restoring takes
        // it away again.
        Remove(guid);
        return;
    }
    StoredElement* stored = FindMutable(guid);
    if (stored == nullptr) {
        // Redo of a creation: the image holds the whole element.
        auto restored = std::make_unique<StoredElement>();
        restored->element = *image.element;
        restored->linksFrom = image.links->from;
        restored->linksTo = image.links->to;
        // The image carries the element's own creation order, so Insert puts it back at its
        // earlier position.
        Insert(std::move(restored));
        return;
    }
    if (image.element) {
        // The image's id may differ from the current one, so the id index is refreshed around the
        // swap. The packed parameters are dropped because the data changes.
        UnindexId(stored);
        stored->packedParams.Drop();
        stored->element = *image.element;
        IndexId(stored);
    }
    if (image.links) {
        // Only this element's lists are replaced. Link and Unlink noted both ends, so the
        // partner's lists come back from its own image.
        stored->linksFrom = image.links->from;
        stored->linksTo = image.links->to;
    }
}

} // namespace Host
