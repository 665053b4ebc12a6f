#pragma once
// A palette: the ordered list of block templates that a block's palette index selects, plus one
// fallback template for blocks whose entry is empty or outside the list (the loaders apply it).
// Entries may be empty and may repeat a template.
//
// The edits that move entries (SortByName, DuplicateItem, DeleteItem, SwipeItem, MoveItem) take the
// map whose blocks must keep their templates: they snapshot the blocks' templates before the change
// and point every block at the first entry holding its template afterwards (-1 when it is gone).
// AddItem, SetItemTemplate, RemoveEmpty and Sort leave every map alone.

#include <cstdint>
#include <vector>

#include "blockmap/core/TemplateRef.h"
#include "engine/core/DataAsset.h"

namespace VimbleMapEditor::Core {

class VimbleMap;

class VimblePalette final : public engine::DataAsset {
  public:
    // The entry's template, or null when the entry is empty or index is outside the list. The
    // fallback is never substituted here.
    engine::SceneObject* operator[](int index) const;
    int32_t Count() const { return static_cast<int32_t>(m_Templates.size()); }

    engine::SceneObject* Failback() const { return m_Failback.Get(); }
    void SetFailback(TemplateRef value) { m_Failback = std::move(value); }
    std::vector<TemplateRef>& Templates() { return m_Templates; }
    const std::vector<TemplateRef>& Templates() const { return m_Templates; }

    void AddItem(TemplateRef item);
    void SetItemTemplate(int index, TemplateRef item);
    void RemoveEmpty();
    // By template name in the user's collation (NameCollation), empty entries last.
    void Sort();
    // By template name, empty entries first; renumbers map's blocks. A palette without entries is
    // left alone, map included.
    void SortByName(VimbleMap* map);
    // Entries index and index + 1 hold the same template afterwards.
    void DuplicateItem(int index, VimbleMap* map);
    void DeleteItem(int index, VimbleMap* map);
    void SwipeItem(int indexA, int indexB, VimbleMap* map);
    // Takes the entry out and inserts it again so that it ends at newIndex.
    void MoveItem(int index, int newIndex, VimbleMap* map);

    template <class B>
    static void Reflect(B& b) {
        b.Field("m_Failback", &VimblePalette::m_Failback).Field("m_Templates", &VimblePalette::m_Templates);
    }

  private:
    template <class Edit>
    void EditKeepingBlocks(VimbleMap* map, Edit&& edit);
    // Sorts by name; empty entries go to the end or to the start.
    void SortEntries(bool emptyFirst);

    TemplateRef m_Failback;
    std::vector<TemplateRef> m_Templates;
};

}  // namespace VimbleMapEditor::Core
