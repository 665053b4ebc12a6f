#pragma once
// Stored form of records that are owned through a pointer and may be missing (blocks in a layer,
// layers in a map): null in the file, an object of the record's fields otherwise. A record type may
// define `void RepairStored(engine::ReadContext&)` to bring values that its stored widths allow but
// its meaning does not into range (saying so with ReadContext::WarnOnce); it runs once the record's
// fields are read.

#include <memory>

#include "engine/core/Codec.h"

namespace VimbleMapEditor::Core {

template <class T>
struct NullableRecordCodec {
    static void Read(const engine::Json& j, std::unique_ptr<T>& v, engine::ReadContext& ctx) {
        if (engine::detail::IsNull(j)) {
            v.reset();
            return;
        }
        auto made = std::make_unique<T>();
        engine::Codec<T>::Read(j, *made, ctx);
        if constexpr (requires(T & t) { t.RepairStored(ctx); }) made->RepairStored(ctx);
        v = std::move(made);
    }
    static void Write(const std::unique_ptr<T>& v, engine::Json& out, engine::WriteContext& ctx) {
        if (v)
            engine::Codec<T>::Write(*v, out, ctx);
        else
            engine::detail::SetNull(out);
    }
    static void Copy(const std::unique_ptr<T>& src, std::unique_ptr<T>& dst, engine::CloneContext& ctx) {
        if (!src) {
            dst.reset();
            return;
        }
        dst = std::make_unique<T>();
        engine::Codec<T>::Copy(*src, *dst, ctx);
    }
};

}  // namespace VimbleMapEditor::Core
