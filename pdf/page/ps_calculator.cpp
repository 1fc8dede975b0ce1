/*
 * Parses PostScript calculator programs and runs them on a fixed stack of floats. Parse stores
 * every brace pair as its own list in procedures_, and an outer list refers to an inner one by
 * index. Execute resets the stack, pushes the inputs and runs list 0; Run walks a list, handles if
 * and ifelse itself and passes other operators to Apply. Truth values are the numbers 1 and 0. A
 * push on a full stack is dropped and a pop from an empty one gives 0, so no operator leaves the
 * array.
 */
#include "pdf/page/ps_calculator.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/geometry.h"
#include "base/number_parser.h"
#include "base/saturate.h"
#include "base/word_lexer.h"

namespace {

// Operator names in the order of PsOperator.
constexpr const char* kOperatorNames[] = {
    "add", "sub", "mul", "div", "idiv", "mod", "neg", "abs", "ceiling", "floor", "round",
    "truncate", "sqrt", "sin", "cos", "atan", "exp", "ln", "log", "cvi", "cvr", "eq", "ne",
    "gt", "ge", "lt", "le", "and", "or", "xor", "not", "bitshift", "true", "false", "if",
    "ifelse", "pop", "exch", "dup", "copy", "index", "roll",
};

// The index of the matching name is cast to the operator, so table and enum must keep the same
// order: "sub" at index 1 is kSub. Without a match op is left alone.
bool FindOperator(ByteStringView word, PsOperator& op) {
  for (size_t i = 0; i < sizeof(kOperatorNames) / sizeof(kOperatorNames[0]); ++i) {
    if (word == kOperatorNames[i]) {
      op = static_cast<PsOperator>(i);
      return true;
    }
  }
  return false;
}

// Clamps to the int32_t range. The conversion still rounds to float precision, so the upper limit
// comes out as 2147483648.
float Saturated(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
  return static_cast<float>(value);
}

// a shifted left by n when n > 0, else arithmetically right by -n; shifts of
// 32 or more leave nothing but the sign.
float BitShift(int32_t a, int32_t n) {
  // Caught before any shift, since shifting a 32-bit value by 32 or more is undefined.
  if (n >= 32) return 0;
  // Shifted as unsigned, where bits may drop off the top without overflow: 1 shifted by 31 gives
  // -2147483648.
  if (n > 0) return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(a) << n));
  // Negated in 64 bits, because the smallest int32_t has no positive counterpart.
  const int64_t right = -static_cast<int64_t>(n);
  if (right >= 32) return a < 0 ? -1.0f : 0.0f;
  return static_cast<float>(a >> right);
}

constexpr double kRadiansPerDegree = 0.0174532924;
constexpr double kDegreesPerRadian = 57.29577791868204;

}  // namespace

bool PsEngine::Parse(const uint8_t* data, uint32_t size) {
  procedures_.clear();
  WordLexer lexer(data, size);
  if (lexer.GetWord() != "{") return false;
  // List 0 must exist before ParseProcedure appends to it. Text after the matching brace is not
  // read.
  procedures_.emplace_back();
  return ParseProcedure(lexer, 0, 1);
}

bool PsEngine::ParseProcedure(WordLexer& lexer, uint32_t procedure, int depth) {
  while (true) {
    const ByteStringView word = lexer.GetWord();
    // No word is left although the closing brace is still due, so the program is rejected.
    if (word.IsEmpty()) return false;
    if (word == "}") return true;
    PsEntry entry{};
    if (word == "{") {
      if (depth >= kMaxNesting) return false;
      entry.kind = PsEntry::Kind::kProcedure;
      // The index is taken before the list is added and so becomes its position. The nested call
      // may add more lists and move the vector's storage, which is why the code below indexes
      // procedures_ afresh and holds no reference to a list.
      entry.procedure = static_cast<uint32_t>(procedures_.size());
      procedures_.emplace_back();
      if (!ParseProcedure(lexer, entry.procedure, depth + 1)) return false;
    } else if (FindOperator(word, entry.op)) {
      entry.kind = PsEntry::Kind::kOperator;
    } else {
      entry.kind = PsEntry::Kind::kNumber;
      entry.number = StringToFloat(word);
    }
    procedures_[procedure].push_back(entry);
  }
}

void PsEngine::Execute(const float* inputs, int count) {
  count_ = 0;
  for (int i = 0; i < count; ++i) Push(inputs[i]);
  if (!procedures_.empty()) Run(0);
}

float PsEngine::Pop() { return count_ > 0 ? stack_[--count_] : 0.0f; }

void PsEngine::Push(float value) {
  if (count_ < kStackSize) stack_[count_++] = value;
}

// Runs one list from start to end. For { dup 0 lt { neg } if } and the input -3, lt leaves 1, the
// braces are passed over, and if pops the 1 and runs them, giving 3. A list refers only to lists
// nested inside it, so the recursion ends.
void PsEngine::Run(uint32_t procedure) {
  const PsProgram& program = procedures_[procedure];
  auto is_procedure = [&program](size_t i) {
    return program[i].kind == PsEntry::Kind::kProcedure;
  };
  for (size_t i = 0; i < program.size(); ++i) {
    const PsEntry& entry = program[i];
    if (entry.kind == PsEntry::Kind::kProcedure) continue;  // runs through if and ifelse only
    if (entry.kind == PsEntry::Kind::kNumber) {
      Push(entry.number);
    } else if (entry.op == PsOperator::kIf) {
      // The operand must stand directly before the operator. Otherwise this list stops here, while
      // a list that called it carries on.
      if (i < 1 || !is_procedure(i - 1)) return;
      if (SaturateToInt32(Pop()) != 0) Run(program[i - 1].procedure);
    } else if (entry.op == PsOperator::kIfElse) {
      if (i < 2 || !is_procedure(i - 1) || !is_procedure(i - 2)) return;
      // The procedure for true comes first in the text, at i - 2, and the one for false at i - 1.
      Run(Pop() != 0 ? program[i - 2].procedure : program[i - 1].procedure);
    } else {
      Apply(entry.op);
    }
  }
}

// Applies one operator to the stack. The top is the second operand, so b is popped before a: in 7
// 2 sub, b is 2, a is 7 and 5 is pushed. Variables of one declaration are initialised from left to
// right, which guarantees this order.
void PsEngine::Apply(PsOperator op) {
  switch (op) {
    case PsOperator::kAdd: { const float b = Pop(), a = Pop(); Push(a + b); break; }
    case PsOperator::kSub: { const float b = Pop(), a = Pop(); Push(a - b); break; }
    case PsOperator::kMul: { const float b = Pop(), a = Pop(); Push(a * b); break; }
    case PsOperator::kDiv: { const float b = Pop(), a = Pop(); Push(a / b); break; }
    case PsOperator::kIdiv: {
      // In 64 bits -2147483648 / -1 cannot overflow, as it would in int32_t. A zero divisor,
      // undefined for integers, is answered with 0.
      const int64_t b = SaturateToInt32(Pop()), a = SaturateToInt32(Pop());
      Push(b == 0 ? 0.0f : Saturated(a / b));
      break;
    }
    case PsOperator::kMod: {
      const int64_t b = SaturateToInt32(Pop()), a = SaturateToInt32(Pop());
      // The remainder takes the sign of the dividend: -5 3 mod gives -2.
      Push(b == 0 ? 0.0f : static_cast<float>(a % b));
      break;
    }
    case PsOperator::kNeg: Push(-Pop()); break;
    case PsOperator::kAbs: Push(std::fabs(Pop())); break;
    case PsOperator::kCeiling: Push(std::ceil(Pop())); break;
    case PsOperator::kFloor: Push(std::floor(Pop())); break;
    case PsOperator::kRound: Push(static_cast<float>(RoundToInt(Pop()))); break;
    // The stack holds only floats, so cvi amounts to a truncation and cvr below has nothing to
    // convert.
    case PsOperator::kTruncate:
    case PsOperator::kCvi: Push(std::trunc(Pop())); break;
    case PsOperator::kSqrt: Push(std::sqrt(Pop())); break;
    case PsOperator::kSin: Push(static_cast<float>(std::sin(Pop() * kRadiansPerDegree))); break;
    case PsOperator::kCos: Push(static_cast<float>(std::cos(Pop() * kRadiansPerDegree))); break;
    case PsOperator::kAtan: {
      const double den = Pop(), num = Pop();
      double angle = std::atan2(num, den) * kDegreesPerRadian;
      // atan2 also gives negative angles, which are moved up a full turn: -1 0 atan yields -90 and
      // becomes 270.
      if (angle < 0) angle += 360.0;
      Push(static_cast<float>(angle));
      break;
    }
    case PsOperator::kExp: {
      const double exponent = Pop(), base = Pop();
      Push(static_cast<float>(std::pow(base, exponent)));
      break;
    }
    case PsOperator::kLn: Push(std::log(Pop())); break;
    case PsOperator::kLog: Push(std::log10(Pop())); break;
    case PsOperator::kCvr: break;
    case PsOperator::kEq: { const float b = Pop(), a = Pop(); Push(a == b); break; }
    case PsOperator::kNe: { const float b = Pop(), a = Pop(); Push(a != b); break; }
    case PsOperator::kGt: { const float b = Pop(), a = Pop(); Push(a > b); break; }
    case PsOperator::kGe: { const float b = Pop(), a = Pop(); Push(a >= b); break; }
    case PsOperator::kLt: { const float b = Pop(), a = Pop(); Push(a < b); break; }
    case PsOperator::kLe: { const float b = Pop(), a = Pop(); Push(a <= b); break; }
    case PsOperator::kAnd: { const int32_t b = SaturateToInt32(Pop()), a = SaturateToInt32(Pop()); Push(static_cast<float>(a & b)); break; }
    case PsOperator::kOr: { const int32_t b = SaturateToInt32(Pop()), a = SaturateToInt32(Pop()); Push(static_cast<float>(a | b)); break; }
    case PsOperator::kXor: { const int32_t b = SaturateToInt32(Pop()), a = SaturateToInt32(Pop()); Push(static_cast<float>(a ^ b)); break; }
    case PsOperator::kNot: Push(SaturateToInt32(Pop()) == 0); break;
    case PsOperator::kBitshift: {
      const int32_t n = SaturateToInt32(Pop()), a = SaturateToInt32(Pop());
      Push(BitShift(a, n));
      break;
    }
    case PsOperator::kTrue: Push(1); break;
    case PsOperator::kFalse: Push(0); break;
    case PsOperator::kPop: Pop(); break;
    case PsOperator::kExch: { const float b = Pop(), a = Pop(); Push(b); Push(a); break; }
    case PsOperator::kDup: { const float a = Pop(); Push(a); Push(a); break; }
    case PsOperator::kCopy: Copy(SaturateToInt32(Pop())); break;
    case PsOperator::kIndex: Index(SaturateToInt32(Pop())); break;
    // The shift j lies on top of the count n, so it is popped first.
    case PsOperator::kRoll: { const int32_t j = SaturateToInt32(Pop()), n = SaturateToInt32(Pop()); Roll(n, j); break; }
    case PsOperator::kIf:
    case PsOperator::kIfElse: break;  // handled by Run
  }
}

void PsEngine::Copy(int n) {
  // A count that does not fit leaves the stack unchanged instead of copying a part. Since n is
  // checked against count_ first, the sum stays small.
  if (n < 0 || n > count_ || n + count_ > kStackSize) return;
  std::memcpy(stack_ + count_, stack_ + count_ - n, n * sizeof(float));
  count_ += n;
}

void PsEngine::Index(int n) {
  if (n < 0 || n >= count_) return;
  // Counts down from the top, so 0 repeats the top value as dup does.
  Push(stack_[count_ - 1 - n]);
}

void PsEngine::Roll(int n, int j) {
  if (n <= 0 || n > count_) return;
  float* base = stack_ + count_ - n;
  // Rolling by j towards the top is rolling by n - (j mod n) the other way.
  const int shift = static_cast<int>(((static_cast<int64_t>(j) % n) + n) % n);
  // For n = 3 and j = -1 the shift is 2, and the values a b c, with c on top, become b c a.
  if (shift == 0) return;
  // Source and target overlap, so the values go through a copy; n is at most count_ and therefore
  // fits.
  float moved[kStackSize];
  for (int i = 0; i < n; ++i) moved[(i + shift) % n] = base[i];
  std::memcpy(base, moved, n * sizeof(float));
}
