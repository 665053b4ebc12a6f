#pragma once
// Reflection of the fields that content files set, for components, data assets and plain records.
// This is the one header the file that defines a Reflect includes: the type's .cpp. The type's header
// needs only the names, which Component.h brings (ReflectionFwd.h; DataAsset.h for data assets).
//
//   struct ItemData {   // a record: its Reflect is a template, instantiated where it is used
//       float chance = 0.5f;
//       template <class B> static void Reflect(B& b) { b.Field("chance", &ItemData::chance); }
//   };
//   class Fire : public engine::Component {   // in Fire.h, which includes Component.h
//   public:
//       float fireFightScale = 0;
//       engine::Ref<Level> level;
//       static void Reflect(engine::TypeBuilder& b);
//   };
//   void Fire::Reflect(engine::TypeBuilder& b) {   // in Fire.cpp, which includes Reflection.h
//       b.Field("fireFightScale", &Fire::fireFightScale).With<engine::RangeAttribute>(0.f, 1.f);
//       b.Field("level", &Fire::level);
//   }
//
// Every field is read from JSON, written to JSON and copied (when an object tree is copied, references
// into the copied tree are redirected to the copy). Supported field types: bool, integers, floats,
// std::string, enums (registered names with ENGINE_ENUM_NAMES, or their integer value), Vector2/3/4,
// Quaternion (Euler degrees), Color, Ref<T> to scene objects, components or data assets, std::vector
// and std::array of any of these, and records with a static Reflect. A new field type gets a Codec
// specialisation (Codec.h shows the shape), declared in the type's header (ReflectionFwd.h names the
// template, JsonFwd.h the value type) so that no file reads the type without it.
//
// Where the parts are:
//   ReflectionFwd.h   the names alone: TypeBuilder, AssetBuilder, Codec, the contexts
//   FieldBuilder.h    FieldBuilder: TypeBuilder (components), AssetBuilder, FieldBuilder<Record>;
//                     RecordFields
//   Codec.h           the codecs of values and containers
//   EnumNames.h       ENGINE_ENUM_NAMES, ENGINE_ENUM_FLAGS (an enum's header uses them)
//   RefCodec.h        the codec of Ref<T>
//   FieldInfo.h       one reflected field; ReadFields / WriteFields / CopyFields
//   ComponentType.h   a component type's record: callbacks, fields, editor metadata
//   ReadContext.h, WriteContext.h, CloneContext.h   what a codec is handed while reading, writing, copying
//   RangeAttribute.h, TooltipAttribute.h            attributes for an editor's inspector
//   ContentError.h    the error a bad content file raises
//   Json.h, JsonFwd.h the JSON value type; its name alone

#include "engine/core/Codec.h"
#include "engine/core/ComponentType.h"
#include "engine/core/ContentError.h"
#include "engine/core/Event.h"
#include "engine/core/FieldAttribute.h"
#include "engine/core/FieldBuilder.h"
#include "engine/core/Object.h"
#include "engine/core/RangeAttribute.h"
#include "engine/core/RefCodec.h"
#include "engine/core/TooltipAttribute.h"
