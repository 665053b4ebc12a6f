/*
 * Holds the palette's list edits, most of them behind an index check that turns an out-of-range
 * call into a no-op. Edits that can shift entries under a map's blocks go through
 * EditKeepingBlocks, which records the templates in use, runs the edit and then renumbers the
 * blocks. The plain edits change the list alone, so stored block indexes may afterwards select
 * other entries.
 */
#include "blockmap/core/VimblePalette.h"

#include <algorithm>

#include "blockmap/core/NameCollation.h"
#include "blockmap/core/VimbleMap.h"

namespace VimbleMapEditor::Core {

namespace {
// With three entries, 0 to 2 pass and 3 fails, so an index one past the end is refused for inserts
// as well.
bool Inside(int index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count;
}
}  // namespace

engine::SceneObject* VimblePalette::operator[](int index) const {
    return Inside(index, m_Templates.size()) ? m_Templates[static_cast<size_t>(index)].Get() : nullptr;
}

template <class Edit>
void VimblePalette::EditKeepingBlocks(VimbleMap* map, Edit&& edit) {
    // Stays empty without a map; the edit then runs alone and no renumbering follows.
    std::optional<BlockTemplateSnapshot> snapshot;
    // Must come before the edit: afterwards a block's old index could already select a different
    // entry.
    if (map) snapshot = map->GetBlockTemplates(this);
    edit();
    if (snapshot) map->SetBlockTemplateIndexs(&*snapshot, this);
}

void VimblePalette::AddItem(TemplateRef item) {
    m_Templates.push_back(std::move(item));
}

void VimblePalette::SetItemTemplate(int index, TemplateRef item) {
    if (!Inside(index, m_Templates.size())) return;
    m_Templates[static_cast<size_t>(index)] = std::move(item);
}

void VimblePalette::RemoveEmpty() {
    std::erase_if(m_Templates, [](const TemplateRef& t) { return !t; });
}

void VimblePalette::SortEntries(bool emptyFirst) {
    // A strict weak order: two empty entries are equivalent. (Ordering an empty entry "after" every
    // other entry, itself included, is not an order at all, and sorting with it is undefined.)
    // The stable sort keeps equal names in their previous order, the same on every standard library.
    const NameCollation collation = NameCollation::ForUser();
    std::stable_sort(m_Templates.begin(), m_Templates.end(),
                     [emptyFirst, &collation](const TemplateRef& a, const TemplateRef& b) {
                         const engine::SceneObject* ta = a.Get();
                         const engine::SceneObject* tb = b.Get();
                         if (ta && tb) return collation.Less(ta->name(), tb->name());
                         if (!ta && !tb) return false;
                         // Reached only when exactly one side is empty. The empty one counts as
                         // less if empty entries go first, otherwise the filled one does.
                         return emptyFirst ? ta == nullptr : tb == nullptr;
                     });
}

void VimblePalette::Sort() {
    SortEntries(false);
}

void VimblePalette::SortByName(VimbleMap* map) {
    if (m_Templates.empty()) return;
    EditKeepingBlocks(map, [&] { SortEntries(true); });
}

void VimblePalette::DuplicateItem(int index, VimbleMap* map) {
    if (!Inside(index, m_Templates.size())) return;
    EditKeepingBlocks(map, [&] {
        TemplateRef copy = m_Templates[static_cast<size_t>(index)];
        // The copy lands at index and pushes the original to index + 1: duplicating 0 in [A, B]
        // gives [A, A, B], and blocks using B go from 1 to 2.
        m_Templates.insert(m_Templates.begin() + index, std::move(copy));
    });
}

void VimblePalette::DeleteItem(int index, VimbleMap* map) {
    if (!Inside(index, m_Templates.size())) return;
    EditKeepingBlocks(map, [&] { m_Templates.erase(m_Templates.begin() + index); });
}

void VimblePalette::SwipeItem(int indexA, int indexB, VimbleMap* map) {
    if (!Inside(indexA, m_Templates.size()) || !Inside(indexB, m_Templates.size())) return;
    EditKeepingBlocks(map, [&] {
        std::swap(m_Templates[static_cast<size_t>(indexA)], m_Templates[static_cast<size_t>(indexB)]);
    });
}

void VimblePalette::MoveItem(int index, int newIndex, VimbleMap* map) {
    if (index == newIndex || !Inside(index, m_Templates.size()) || !Inside(newIndex, m_Templates.size()))
        return;
    EditKeepingBlocks(map, [&] {
        TemplateRef moved = std::move(m_Templates[static_cast<size_t>(index)]);
        m_Templates.erase(m_Templates.begin() + index);
        // newIndex needs no correction for the removal. Moving 0 to 2 in [A, B, C, D] leaves [B,
        // C, D], then gives [B, C, A, D]. For the last index the position equals end(), which
        // insert accepts.
        m_Templates.insert(m_Templates.begin() + newIndex, std::move(moved));
    });
}

}  // namespace VimbleMapEditor::Core
