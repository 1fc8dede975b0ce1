// The PostScript calculator of FunctionType 4 functions: a parser that turns
// the program text into tagged entries, and a stack machine that runs them.
#pragma once

#include <cstdint>
#include <vector>

#include "base/memory_manager.h"

enum class PsOperator : uint8_t {
  kAdd, kSub, kMul, kDiv, kIdiv, kMod, kNeg, kAbs, kCeiling, kFloor, kRound, kTruncate,
  kSqrt, kSin, kCos, kAtan, kExp, kLn, kLog, kCvi, kCvr, kEq, kNe, kGt, kGe, kLt, kLe,
  kAnd, kOr, kXor, kNot, kBitshift, kTrue, kFalse, kIf, kIfElse, kPop, kExch, kDup,
  kCopy, kIndex, kRoll,
};

struct PsEntry {
  enum class Kind : uint8_t { kOperator, kNumber, kProcedure };
  Kind kind;
  PsOperator op;       // kOperator
  float number;        // kNumber
  uint32_t procedure;  // kProcedure: index among the engine's procedures
};

using PsProgram = std::vector<PsEntry, ManagedAllocator<PsEntry>>;

class PsEngine {
 public:
  static constexpr int kStackSize = 100;
  // Procedures nested deeper than this do not parse.
  static constexpr int kMaxNesting = 100;

  // Parses a program that starts with "{" and ends with its matching "}".
  bool Parse(const uint8_t* data, uint32_t size);

  // Empties the stack and pushes the inputs, then runs the program.
  void Execute(const float* inputs, int count);
  int GetStackCount() const { return count_; }
  float Pop();

 private:
  bool ParseProcedure(class WordLexer& lexer, uint32_t procedure, int depth);
  void Run(uint32_t procedure);
  void Push(float value);
  void Apply(PsOperator op);
  void Copy(int n);
  void Index(int n);
  void Roll(int n, int j);

  float stack_[kStackSize] = {};
  int count_ = 0;
  // Procedure 0 is the whole program; the others are its nested braces.
  std::vector<PsProgram, ManagedAllocator<PsProgram>> procedures_;
};
