#pragma once
// The names a header needs to declare reflected fields without the machinery that reads, writes and
// copies them: a component declares `static void Reflect(engine::TypeBuilder& b);` and defines it in
// its .cpp, which includes Reflection.h. A header that gives a type a codec of its own also finds the
// Codec template and the contexts here (with JsonFwd.h for the value type).

namespace engine {

class Component;
class DataAsset;
class ReadContext;
class WriteContext;
class CloneContext;
struct FieldInfo;

template <class Root>
class FieldBuilder;
using TypeBuilder = FieldBuilder<Component>;
using AssetBuilder = FieldBuilder<DataAsset>;

// How a field of type T is read, written and copied; specialised per type (Codec.h).
template <class T, class = void>
struct Codec;

}  // namespace engine
