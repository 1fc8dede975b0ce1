// The progress page's worker thread: it runs the installation steps from
// the setup state and ends the page with their result.
#pragma once

namespace kq_setup {

// The thread procedure; `page` is the progress page's window. The page
// ends with 1 when the steps succeed, else with 0 after the shared error
// text has been shown. Returns 0.
unsigned InstallWorkerThread(void* page);

}  // namespace kq_setup
