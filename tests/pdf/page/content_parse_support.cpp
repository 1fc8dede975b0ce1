/*
 * Builds a one-page PDF in memory from content text, lets the interpreter parse it, and turns each
 * page object into a line of text that tests match by substring. OnePageFile writes the file
 * bytes, ParsedDocument opens them, and Reload wraps the page dictionary in a page that gets its
 * objects only when Parse runs. PlaceFont goes between the two, as it fills the document's
 * resource cache. Describe and its helpers only read the objects, so the same page can be
 * described repeatedly.
 */
#include "tests/pdf/page/content_parse_support.h"

#include <cstdio>

#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/page/color_space.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/form.h"
#include "pdf/page/form_object.h"
#include "pdf/page/image_object.h"
#include "pdf/page/path_object.h"
#include "pdf/page/pdf_image.h"
#include "pdf/page/shading_object.h"
#include "pdf/page/text_object.h"

namespace pagetest {

namespace {

// %g keeps six significant digits and drops trailing zeros, so 10.0f reads "10" and 0.1f reads
// "0.1", and float noise stays out of the expected strings.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

std::string MatrixText(const Matrix& m) {
  return "m(" + Number(m.a) + " " + Number(m.b) + " " + Number(m.c) + " " + Number(m.d) + " " +
         Number(m.e) + " " + Number(m.f) + ")";
}

std::string BoxText(const FloatRect& box) {
  return "box(" + Number(box.left) + " " + Number(box.right) + " " + Number(box.bottom) + " " +
         Number(box.top) + ")";
}

// The close bit is masked off first, so a closing line still reads "l"; PathText then adds the
// "h", giving "0 0 lh" for the last point of a rectangle. Whatever is neither a move nor a line
// reads "c", once per point.
const char* PointKind(int32_t flag) {
  switch (flag & ~kPointClose) {
    case kPointMoveTo:
      return "m";
    case kPointLineTo:
      return "l";
    default:
      return "c";
  }
}

std::string PathText(const PdfPathObject* path) {
  std::string text = "path f" + std::to_string(path->fill_type) + " s" +
                     std::to_string(path->stroke) + " [";
  const PointPath* points = path->path.GetObject();
  // The null check sits in the loop condition, so an object without path data reads "[]" instead
  // of being dereferenced.
  for (int i = 0; points && i < points->GetPointCount(); ++i) {
    const PathPoint& point = points->GetPoints()[i];
    if (i) text += ", ";
    text += Number(point.x) + " " + Number(point.y) + " " + PointKind(point.flag);
    if (point.flag & kPointClose) text += "h";
  }
  return text + "] " + MatrixText(path->matrix);
}

std::string TextText(const PdfTextObject* text) {
  std::string result = "text [";
  for (int i = 0; i < text->CountItems(); ++i) {
    if (i) result += " ";
    const uint32_t code = text->GetCode(i);
    // The kerning amount of item i is stored at position i - 1, because the positions have no
    // entry for the first item. This needs a list that does not begin with a kerning mark.
    result += code == PdfTextObject::kKerningMark
                  ? "k" + Number(text->GetPositions()[i - 1])
                  : std::to_string(code);
  }
  result += "] at(" + Number(text->GetPosX()) + " " + Number(text->GetPosY()) + ")";
  if (const PdfTextState* state = text->states.text_state.GetObject()) {
    result += " size" + Number(state->font_size) + " mode" + std::to_string(state->text_mode);
  }
  return result;
}

std::string ColorText(const PdfPageObject* object) {
  const PdfColorState* color = object->states.color_state.GetObject();
  if (!color) return "";
  const PdfColorSpace* space = color->fill_color.GetColorSpace();
  char text[64];
  // The lowest byte is red: after "1 0 0 rg" the fill reads fill#0000ff. A fill without a colour
  // space prints family 0.
  std::snprintf(text, sizeof(text), " fill#%06x stroke#%06x fcs%d", color->fill_rgb & 0xFFFFFF,
                color->stroke_rgb & 0xFFFFFF, space ? space->GetFamily() : 0);
  return text;
}

// The entries of a dictionary's text, which the builder wraps itself.
std::string DictionaryEntries(const std::string& dict) {
  // Taking the first "<<" and the last ">>" keeps nested dictionaries whole: "<< /A << /B 1 >> >>"
  // becomes " /A << /B 1 >> ". Text lacking either mark is returned unchanged.
  const size_t open = dict.find("<<");
  const size_t close = dict.rfind(">>");
  if (open == std::string::npos || close == std::string::npos || close < open) return dict;
  return dict.substr(open + 2, close - open - 2);
}

}  // namespace

std::string OnePageFile(const std::vector<std::string>& contents, const std::string& resources,
                        const std::vector<ExtraObject>& objects) {
  std::string refs;
  // Object 3 is the page, so content streams start at 4 and two of them give "4 0 R 5 0 R ". Extra
  // objects need numbers above the last stream; the tests use 10 and up.
  for (size_t i = 0; i < contents.size(); ++i) refs += std::to_string(4 + i) + " 0 R ";
  kqtest::PdfFileBuilder builder =
      CatalogBuilder("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources " +
                           resources + " /Contents [" + refs + "] >>");
  for (size_t i = 0; i < contents.size(); ++i) {
    builder.AddStream(static_cast<uint32_t>(4 + i), "", contents[i], false);
  }
  for (const ExtraObject& object : objects) {
    if (object.stream) {
      builder.AddStream(object.objnum, DictionaryEntries(object.body), object.data, false);
    } else {
      builder.AddObject(object.objnum, object.body);
    }
  }
  builder.EndSection();
  return builder.Finish();
}

InterpretedPage::InterpretedPage(const std::vector<std::string>& contents,
                                 const std::string& resources,
                                 const std::vector<ExtraObject>& objects)
    : parsed_(std::make_unique<ParsedDocument>(OnePageFile(contents, resources, objects))) {
  // If the document does not open or has no first page, page_ stays null and opened() returns
  // false; Parse and Objects need a page and must not be called then.
  if (parsed_->opened() && document()->GetPage(0)) Reload();
}

// The old page is destroyed by the assignment, and pointers from an earlier Objects() call must
// not be used afterwards. The document stays as it is.
void InterpretedPage::Reload() {
  page_ = std::make_unique<PdfPage>();
  page_->Load(document(), document()->GetPage(0), false);
}

// The object must exist and have a dictionary, since that dictionary is the cache key and is
// fetched unchecked. The returned font is the one given to the cache, so a test can still change
// its glyphs.
kqtest::FakeFont* InterpretedPage::PlaceFont(uint32_t objnum) {
  auto* font = new kqtest::FakeFont();
  kqtest::FakeFont::Glyph glyph;
  glyph.width = 500;
  glyph.box = IntRect(0, 700, 500, 0);
  font->SetDefaultGlyph(glyph);
  // The same glyph is reused, so code 32 keeps the default box and differs in width alone.
  glyph.width = 250;
  font->SetGlyph(32, glyph);
  const PdfObject* dict = document()->GetTable()->GetIndirectObject(objnum);
  DocResourceCache::Of(document())->AddFont(dict->GetDict(), font);
  return font;
}

void InterpretedPage::Parse(const PdfContentParseOptions& options) {
  page_->ParseContent(&options);
}

std::vector<PdfPageObject*> InterpretedPage::Objects() const {
  std::vector<PdfPageObject*> objects;
  for (PtrList::Node* node = page_->GetObjectList().GetHeadPosition(); node; node = node->next) {
    objects.push_back(static_cast<PdfPageObject*>(node->data));
  }
  return objects;
}

std::vector<std::string> InterpretedPage::Descriptions() const {
  std::vector<std::string> texts;
  for (const PdfPageObject* object : Objects()) texts.push_back(Describe(object));
  return texts;
}

std::string Describe(const PdfPageObject* object) {
  std::string text;
  switch (object->GetKind()) {
    case kPathObject:
      text = PathText(static_cast<const PdfPathObject*>(object));
      break;
    case kTextObject:
      text = TextText(static_cast<const PdfTextObject*>(object));
      break;
    case kImageObject: {
      const auto* image = static_cast<const PdfImageObject*>(object);
      const PdfImage* data = image->GetImage();
      text = "image " + std::to_string(data ? data->GetWidth() : 0) + "x" +
             std::to_string(data ? data->GetHeight() : 0) + " " + MatrixText(image->matrix);
      break;
    }
    case kShadingObject:
      text = "shading " + BoxText(object->GetBoxRect());
      break;
    case kFormObject: {
      const auto* form = static_cast<const PdfFormObject*>(object);
      // Only the form's own list is counted; objects inside nested forms are not added in.
      text = "form n" + std::to_string(form->form ? form->form->GetObjectList().GetCount() : 0) +
             " " + MatrixText(form->matrix);
      break;
    }
  }
  text += ColorText(object);
  const PdfClipPath* clip = object->states.clip_path.GetObject();
  // An empty clip path prints nothing, which lets a test prove a dropped clip by the absence of
  // "clip". "clip2/0" stands for two paths and no texts, and the box bounds the clip as a whole.
  if (clip && (clip->CountPaths() || clip->CountTexts())) {
    text += " clip" + std::to_string(clip->CountPaths()) + "/" + std::to_string(clip->CountTexts()) +
            " " + BoxText(clip->GetBoundingBox());
  }
  if (object->content_marks.CountItems()) {
    text += " marks";
    for (const ContentMarkItem& item : object->content_marks.GetObject()->items) {
      text += " " + std::string(item.GetTag().GetCStr()) + ":" + std::to_string(item.GetKind());
    }
  }
  return text;
}

}  // namespace pagetest
