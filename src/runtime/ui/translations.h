#pragma once
// Qt's own texts in Chinese: the file dialog ("查找范围", "文件名", "打开",
// "取消"), the print dialog and the standard buttons, from the translations
// that Debian's Qt 6 translation package installs.

namespace rt {

// Loads Qt's Chinese translations into the application (once), with the
// few texts Debian's catalogue lacks, makes Chinese (China) the default
// locale whatever the environment's locale, and returns true when the
// translations were found.  Without them Qt's dialogs stay in English.
bool installQtTranslations();

} // namespace rt
