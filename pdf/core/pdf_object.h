// PDF objects as plain records: a common head with a one-byte type tag, then
// the payload of the kind (see the classes in pdf_objects.h). There is no
// virtual table; code switches on the type.
//
// Ownership: a container (array, dictionary, stream) owns each member whose
// object number is 0. A member with a non-zero number is an indirect object
// owned by its document's PdfObjectTable; containers only point at it, and
// Release leaves it alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_string.h"
#include "base/memory_manager.h"

class PdfArray;
class PdfBoolean;
class PdfDictionary;
class PdfName;
class PdfNumber;
class PdfObjectTable;
class PdfReference;
class PdfStream;
class PdfString;

enum PdfObjectType : uint8_t {
  kPdfBoolean = 1,
  kPdfNumber = 2,
  kPdfString = 3,
  kPdfName = 4,
  kPdfArray = 5,
  kPdfDictionary = 6,
  kPdfStream = 7,
  kPdfNull = 8,
  kPdfReference = 9,
};

// Chains of references are followed at most this far; a longer chain (a
// cycle such as "5 0 obj 5 0 R endobj") gives the mismatch result.
constexpr int kMaxReferenceChain = 32;

// The first tag of every PDF object's request for memory, so that a hook or
// a test can tell objects from the strings and containers around them.
constexpr uintptr_t kPdfObjectTag = 0x50444F42;  // "PDOB"

class PdfObject : public ManagedObject {
 public:
  // From the memory manager, as every library object; null on failure.
  static void* operator new(size_t size) noexcept {
    return GetMemoryManager()->AllocTagged(size, 0, kPdfObjectTag, 0);
  }
  static void operator delete(void* block) noexcept { MemFree(block); }
  PdfObject(const PdfObject&) = delete;
  PdfObject& operator=(const PdfObject&) = delete;

  // Frees a direct object and its direct members; null and indirect objects
  // (which their table owns) are left alone.
  static void Release(PdfObject* object);
  // Frees the object whatever its number: the table's way to drop its own.
  void Destroy();
  // Empties a container: direct members are freed, indirect ones (which may
  // sit in containers too) only forgotten. A table that frees all its objects
  // empties them all first, so that no container touches a member that is
  // gone already.
  void ReleaseMembers();

  // The stored type byte.
  PdfObjectType type() const { return type_; }
  // The type, for a reference the type of its target (0 when unknown).
  int GetType() const;

  uint32_t GetObjNum() const { return objnum_; }
  void SetObjNum(uint32_t objnum) { objnum_ = objnum; }
  PdfObject* GetContainer() const { return container_; }
  void SetContainer(PdfObject* container) { container_ = container; }

  // The flag that counts is the one on the outermost container: SetModified
  // walks up the container chain and marks that object, or the first
  // indirect object on the way.
  bool IsModified() const { return modified_ != 0; }
  void SetModified();
  void ClearModified() { modified_ = 0; }

  // Generic getters; a mismatch gives "", 0, 0.0 or null. References are
  // followed (at most kMaxReferenceChain links).
  ByteString GetString() const;
  float GetNumber() const;
  int32_t GetInteger() const;
  // A dictionary, or a stream's dictionary.
  PdfDictionary* GetDict() const;
  // A reference's target (one link), any other object itself.
  PdfObject* GetDirect() const;

  // Typed views without following references; null for another type.
  PdfArray* AsArray() const;
  PdfDictionary* AsDictionary() const;
  PdfStream* AsStream() const;
  PdfNumber* AsNumber() const;
  PdfReference* AsReference() const;
  PdfString* AsString() const;
  PdfName* AsName() const;
  PdfBoolean* AsBoolean() const;

  // Value comparison: references on one side only are followed; two
  // references compare their numbers.
  bool IsIdentical(const PdfObject* other) const;
  // A new direct copy (number 0, no container, not modified). Members keep
  // their references; `follow_references` follows only a reference at the
  // top. Stream data is copied decrypted but still encoded.
  PdfObject* Clone(bool follow_references) const;

 protected:
  explicit PdfObject(PdfObjectType type) : type_(type) {}
  ~PdfObject() = default;

 private:
  PdfObjectType type_;
  uint8_t modified_ = 0;
  PdfObject* container_ = nullptr;
  uint32_t objnum_ = 0;
};

// Deleter for a std::unique_ptr that holds a direct object.
struct PdfObjectRelease {
  void operator()(PdfObject* object) const { PdfObject::Release(object); }
};

// The object at the end of a chain of references, each link loaded through
// its reference's table with a parse context of `parse_flags`; null when a
// link cannot be loaded or the chain passes kMaxReferenceChain links.
PdfObject* FollowReferences(const PdfObject* object, uint8_t parse_flags = 0);
