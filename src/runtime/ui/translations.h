#pragma once
// Qt's own texts in Chinese: the file dialog ("查找范围", "文件名", "打开",
// "取消"), the print dialog and the standard buttons, from the translations
// that Debian's Qt 6 translation package installs.

namespace rt {

// Loads Qt's Chinese translations into the application (once) and returns
// true when they were found.  Without them Qt's dialogs stay in English.
bool installQtTranslations();

} // namespace rt
