// The common base of pages and form XObjects: a page or form dictionary of
// a document, its resources, and the page objects its content consists of,
// in painting order.
#pragma once

#include <cstdint>

#include "base/byte_string_view.h"
#include "base/geometry.h"
#include "base/memory_manager.h"
#include "base/ptr_list.h"

class PauseIndicator;
class PdfContentParseTask;
class PdfDictionary;
class PdfDocument;
class PdfObject;
class PdfPageObject;
class PdfStream;
class ResourceNameMap;
struct ContentParseBudget;
struct PdfAllStates;
struct PdfContentParseOptions;
struct Type3GlyphRecord;

// Bits of the transparency flags (in their second byte).
constexpr uint32_t kTransparencyGroup = 0x100;
constexpr uint32_t kTransparencyIsolated = 0x200;
constexpr uint32_t kTransparencyKnockout = 0x400;

enum PdfParseState : int32_t { kNotParsed = 0, kParsing = 1, kParsed = 2 };

class PdfPageObjectHolder : public ManagedObject {
 public:
  // Levels of Parent a search climbs at most.
  static constexpr int kMaxInheritLevel = 1000;

  PdfPageObjectHolder(const PdfPageObjectHolder&) = delete;
  PdfPageObjectHolder& operator=(const PdfPageObjectHolder&) = delete;
  // Deletes the objects when the holder owns them, and the name map.
  virtual ~PdfPageObjectHolder();

  // The key's value (references followed) in the dictionary or the first
  // Parent above it that has one; null when none has it, or when the chain
  // loops or climbs past kMaxInheritLevel.
  static PdfObject* GetInheritedAttribute(const PdfDictionary* dict, ByteStringView key);

  PdfDocument* GetDocument() const { return document_; }
  PdfDictionary* GetDict() const { return dict_; }
  PdfStream* GetFormStream() const { return form_stream_; }
  PdfDictionary* GetResources() const { return resources_; }
  // The content generator gives a holder without Resources new ones.
  void SetResources(PdfDictionary* resources) { resources_ = resources; }
  // The content generator's name map, made on first use.
  ResourceNameMap* GetResourceNameMap();
  PdfDictionary* GetInheritedResources() const { return inherited_resources_; }
  const FloatRect& GetBox() const { return box_; }
  uint32_t GetTransparency() const { return transparency_; }
  bool UsesBlending() const { return uses_blending_ != 0; }
  // Content of this holder blends with a mode other than Normal, Compatible
  // or Multiply.
  void SetUsesBlending() { uses_blending_ = 1; }
  bool OwnsObjects() const { return owns_objects_ != 0; }
  int32_t GetParseState() const { return parse_state_; }

  // Starts parsing the content into page objects, once: a holder parsing or
  // parsed already does nothing. Nested forms pass the caller's state, base
  // matrix, level and shared budget; a Type 3 glyph's content its record.
  void StartParse(const PdfContentParseOptions* options, const PdfAllStates* parent_states = nullptr,
                  const Matrix* base_matrix = nullptr, Type3GlyphRecord* glyph = nullptr,
                  int level = 0, ContentParseBudget* budget = nullptr);
  // Runs the parse until it is done or `pause` (may be null) asks to stop.
  void ContinueParse(PauseIndicator* pause);
  // Parses the whole content at once.
  void ParseContent(const PdfContentParseOptions* options,
                    const PdfAllStates* parent_states = nullptr,
                    const Matrix* base_matrix = nullptr, Type3GlyphRecord* glyph = nullptr,
                    int level = 0, ContentParseBudget* budget = nullptr);

  const PtrList& GetObjectList() const { return objects_; }
  // Inserts after `position`, or at the head for null; returns the new
  // position.
  PtrList::Node* InsertObject(PtrList::Node* position, PdfPageObject* object);

 protected:
  explicit PdfPageObjectHolder(bool owns_objects) : owns_objects_(owns_objects) {}
  // Sets the group bits from a Transparency Group of the dictionary.
  void LoadTransparencyGroup();

  PdfDictionary* dict_ = nullptr;  // not owned
  PdfStream* form_stream_ = nullptr;
  PdfDocument* document_ = nullptr;
  PdfDictionary* inherited_resources_ = nullptr;
  PdfDictionary* resources_ = nullptr;
  FloatRect box_;
  uint32_t transparency_ = 0;

 private:
  ResourceNameMap* name_map_ = nullptr;  // owned
  PtrList objects_{128};
  int32_t uses_blending_ = 0;
  int32_t owns_objects_;
  PdfContentParseTask* parse_task_ = nullptr;  // owned, while parsing
  int32_t parse_state_ = kNotParsed;
};
