#pragma once
// Reflection of the fields that content files set, for components, data assets and plain records.
// This is the one header a type with reflected fields includes.
//
//   struct ItemData {
//       float chance = 0.5f;
//       template <class B> static void Reflect(B& b) { b.Field("chance", &ItemData::chance); }
//   };
//   class Fire : public engine::Component {
//   public:
//       float fireFightScale = 0;
//       engine::Ref<Level> level;
//       static void Reflect(engine::TypeBuilder& b);
//   };
//   void Fire::Reflect(engine::TypeBuilder& b) {   // in Fire.cpp
//       b.Field("fireFightScale", &Fire::fireFightScale).With<engine::RangeAttribute>(0.f, 1.f);
//       b.Field("level", &Fire::level);
//   }
//
// Every field is read from JSON, written to JSON and copied (when an object tree is copied, references
// into the copied tree are redirected to the copy). Supported field types: bool, integers, floats,
// std::string, enums (registered names with ENGINE_ENUM_NAMES, or their integer value), Vector2/3/4,
// Quaternion (Euler degrees), Color, Ref<T> to scene objects, components or data assets, std::vector
// and std::array of any of these, and records with a static Reflect. A new field type gets a Codec
// specialisation (Codec.h shows the shape).
//
// Where the parts are:
//   FieldBuilder.h    TypeBuilder (components), FieldBuilder<Record>, RecordFields
//   Codec.h           the codecs of values and containers, ENGINE_ENUM_NAMES
//   RefCodec.h        the codec of Ref<T>
//   FieldInfo.h       one reflected field; ReadFields / WriteFields / CopyFields
//   ComponentType.h   a component type's record: callbacks, fields, editor metadata
//   ReadContext.h, WriteContext.h, CloneContext.h   what a codec is handed while reading, writing, copying
//   RangeAttribute.h, TooltipAttribute.h            attributes for an editor's inspector
//   ContentError.h    the error a bad content file raises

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
