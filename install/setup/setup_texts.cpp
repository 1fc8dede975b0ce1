#include "install/setup/setup_texts.h"

namespace kq_setup {

const char* GetLicenceText() {
  return "KOVRA QUILLET LICENCE AGREEMENT\r\n"
         "\r\n"
         "Please read this agreement carefully. By installing or using Kovra Quillet (\"the "
         "Software\") you agree to its terms. If you do not agree, do not install the "
         "Software.\r\n"
         "\r\n"
         "1. Licence. Kovra Software grants you a non-exclusive, non-transferable licence to "
         "install and use the Software on computers that you own or control, for personal or "
         "business purposes.\r\n"
         "\r\n"
         "2. Restrictions. You may not sell, rent or lend the Software, remove its notices, or "
         "distribute modified copies of it. You may copy the Software only for backup.\r\n"
         "\r\n"
         "3. Your documents. The PDF files you create with the Software are yours. Kovra "
         "Software claims no rights in them.\r\n"
         "\r\n"
         "4. Other programs. Setup may offer programs of partners. They come under their own "
         "licence agreements, which Setup shows before they are installed.\r\n"
         "\r\n"
         "5. No warranty. The Software is provided \"as is\", without warranty of any kind, "
         "express or implied, including fitness for a particular purpose.\r\n"
         "\r\n"
         "6. Limitation of liability. Kovra Software is not liable for any damages arising "
         "from the use of, or the inability to use, the Software, even if it has been told "
         "of the possibility of such damages.\r\n"
         "\r\n"
         "7. Ending. This licence ends when you break its terms or remove the Software from "
         "all your computers.\r\n"
         "\r\n"
         "Kovra Software, https://www.kovra.example/\r\n";
}

}  // namespace kq_setup
