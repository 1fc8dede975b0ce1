// Writes the page objects of a page or form back as a content stream:
// state operators only where the state changed since the previous object,
// then each object's own operators. Resources the operators name are found
// in, or added to, the holder's Resources under generated names.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/memory_manager.h"
#include "base/ptr_to_ptr_map.h"
#include "pdf/page/content_marks.h"
#include "pdf/page/graphic_states.h"

class PdfColor;
class PdfObject;
class PdfPageObject;
class PdfPageObjectHolder;
class PdfPathObject;
class PdfTextObject;
class TextBuf;

class PdfContentGenerator : public ManagedObject {
 public:
  // Holders with more objects than this get invented names instead of a
  // search of their resources by value, so that large pages stay linear.
  static constexpr int32_t kMaxObjectsForReuse = 1024;

  // A form holder (one with a form stream) is written as a form.
  explicit PdfContentGenerator(PdfPageObjectHolder* holder);
  PdfContentGenerator(const PdfContentGenerator&) = delete;
  PdfContentGenerator& operator=(const PdfContentGenerator&) = delete;

  // Writes all objects and makes the result the page's content, or the
  // form stream's data. False when memory ran out for the content or for a
  // resource it names: the content is then not whole.
  bool GenerateContent();
  // Appends the content of all objects of the holder.
  void WriteObjects(TextBuf& buffer);

  // The name under which `object` is listed in the category ("Font",
  // "XObject", "ColorSpace", "Pattern", "Shading", "Properties") of the
  // holder's Resources, adding it when needed. With `import` a copy of the
  // object goes into the document (for objects of no document or another);
  // otherwise the object itself becomes indirect in it.
  ByteString FindOrAddResource(PdfObject* object, ByteStringView category, bool import = false);
  // The text state's font dictionary under Font; a font of no document or
  // of another document is imported, never adopted.
  ByteString GetFontResourceName(const PdfTextState& text);
  // A colour space loaded from an object is listed under ColorSpace; the
  // stock spaces by their family name; empty for anything else.
  ByteString GetColorSpaceResourceName(const PdfColor& color);

 private:
  // Clip, state and object writers (content_generator.cpp).
  void WriteClipPath(TextBuf& buffer, const ClipPathRef& clip);
  void WriteClipTexts(TextBuf& buffer, const PdfClipPath& clip);
  void BeginText(TextBuf& buffer);
  void DropStates();
  void WriteObject(TextBuf& buffer, const PdfPageObject& object, bool clip_writing);
  void WriteText(TextBuf& buffer, const PdfTextObject& text);
  void WritePathObject(TextBuf& buffer, const PdfPathObject& path);
  void WriteBody(TextBuf& buffer, const PdfPageObject& object);

  // State writers (content_state_writer.cpp).
  void WriteColorState(TextBuf& buffer, const ColorStateRef& state);
  void WriteColor(TextBuf& buffer, const PdfColor& color, bool fill);
  void WriteGraphState(TextBuf& buffer, const GraphStateRef& state);
  void WriteTextState(TextBuf& buffer, const TextStateRef& state, bool clip_writing);
  void WriteGeneralState(TextBuf& buffer, const GeneralStateRef& state);
  void WriteContentMarks(TextBuf& buffer, const ContentMarkRef& marks);
  // The ExtGState name for the general state's blending, alpha and soft
  // mask; empty when they equal the current state's.
  ByteString ExtGStateName(const PdfGeneralState& state);

  // Resource naming (content_resources.cpp).
  PdfDictionary* GetResources();
  // The category's dictionary in the resources, made when missing; null
  // without a document or when memory runs out (noted).
  PdfDictionary* ResourceCategory(ByteStringView category);
  ByteString NewResourceName(PdfDictionary* category_dict, ByteStringView category,
                             ByteStringView prefix);
  bool ReusesByValue() const;
  // Lists the object under the name; false (and out of memory noted) when
  // the reference cannot be allocated.
  bool ListResource(PdfDictionary* category_dict, const ByteString& name, uint32_t objnum);

  PdfPageObjectHolder* holder_;
  // A resource (or its listing) could not be allocated.
  bool out_of_memory_ = false;
  int32_t is_form_ = 0;
  int32_t last_kind_ = 0;
  // Between BT and ET, where Tm may be written.
  bool in_text_ = false;
  ClipPathRef clip_path_;
  GraphStateRef graph_state_;
  TextStateRef text_state_;
  GeneralStateRef general_state_;
  ColorStateRef color_state_;
  ContentMarkRef content_marks_;
  float line_x_ = 0;
  float line_y_ = 0;
  // For objects imported into the document: each source object's copy, and
  // the numbers of the objects it refers to.
  PtrToPtrMap imported_{10};
  PtrToPtrMap import_numbers_{10};
};
