// Sanitizer defaults for every test executable. A hostile input that makes
// the library ask for an absurd amount of memory aborts its test instead of
// passing unnoticed; tests of allocation failure install a failing allocator.
extern "C" {
const char* __asan_default_options() {
  return "detect_leaks=1:allocator_may_return_null=0:max_allocation_size_mb=3072:"
         "detect_stack_use_after_return=1:strict_string_checks=1";
}
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}
