// The page model's data for one document: the resources loaded from it
// (fonts, colour spaces, patterns, images, ICC profiles, font programs),
// shared by all its pages so that a resource used on many pages is loaded
// once. Every look-up runs under the document's lock, which makes look-up,
// load and insertion one step.
#pragma once

#include "base/ptr_to_ptr_map.h"

class IccProfile;
class PdfColorSpace;
class PdfDictionary;
class PdfDocument;
class PdfFont;
class PdfImage;
class PdfObject;
class PdfPattern;
class PdfStream;
class PdfStreamAccessor;

class DocResourceCache : public ManagedObject {
 public:
  explicit DocResourceCache(PdfDocument* document);
  // Releases everything cached, in the order fonts, patterns, shadings,
  // images, colour spaces, ICC profiles, font programs.
  ~DocResourceCache();
  DocResourceCache(const DocResourceCache&) = delete;
  DocResourceCache& operator=(const DocResourceCache&) = delete;

  // The cache of the document; null when no page module made one.
  static DocResourceCache* Of(const PdfDocument* document);

  // The font of a font dictionary, loaded on first use; null for a null
  // dictionary or one that does not load (tried again on the next call).
  PdfFont* GetFont(const PdfDictionary* font_dict);
  // Places the font of `font_dict`; the cache owns it from now on.
  void AddFont(const PdfDictionary* font_dict, PdfFont* font);

  // The space of a name (the stock spaces; for a device name the page's
  // Default space from `resources` when it loads) or of an array; null for
  // anything else or when it does not load.
  PdfColorSpace* GetColorSpace(const PdfObject* object, const PdfDictionary* resources);
  // The pattern of a pattern object by its PatternType (1 tiling, 2
  // shading; null otherwise), or with `shading` the pattern that paints
  // the shading object for sh. Made once per object and use.
  PdfPattern* GetPattern(const PdfObject* object, bool shading);
  // The profile record of an ICC stream with `components` channels. Called
  // while a colour space loads, under the document's lock.
  IccProfile* GetIccProfile(const PdfStream* stream, int components);
  // The decoded data of an embedded font program; null for a null stream.
  PdfStreamAccessor* GetFontFileStream(const PdfStream* stream);
  // The image of a stream: the cached one of an indirect stream (made and
  // cached on first use); for a direct stream a new image that belongs to
  // the caller. Null for a null stream.
  PdfImage* GetImage(PdfStream* stream);
  // Whether `image` is the cached image of its stream.
  bool IsCachedImage(const PdfImage* image);

 private:
  // A device space, or the page's Default space for it.
  PdfColorSpace* DeviceSpaceFor(PdfColorSpace* device, const PdfDictionary* resources);

  // Colour-space arrays nest (bases, alternates) at most this deep: a cycle
  // of arrays ends with null instead of exhausting the stack.
  static constexpr int kMaxColorSpaceNesting = 8;

  PdfDocument* document_;
  int color_space_depth_ = 0;
  PtrToPtrMap fonts_{10};         // font dictionary -> PdfFont
  PtrToPtrMap color_spaces_{10};  // colour-space array -> PdfColorSpace, null: fails
  PtrToPtrMap patterns_{10};      // pattern object -> PdfPattern
  PtrToPtrMap shadings_{10};      // shading object of sh -> PdfShadingPattern
  PtrToPtrMap images_{10};        // stream object number -> PdfImage
  PtrToPtrMap icc_profiles_{10};  // ICC stream -> profile record
  PtrToPtrMap font_files_{10};    // font file stream -> PdfStreamAccessor
};
