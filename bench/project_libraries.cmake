# Included by each bench program's project: builds the project's libraries
# in the bench's own (Release) tree, without tests or sanitizers. kq_root
# names the repository for sources the bench borrows.
set(kq_root ${CMAKE_CURRENT_LIST_DIR}/..)
set(KQ_TESTS OFF)
set(KQ_SANITIZE OFF)
add_subdirectory(${kq_root} kq)
