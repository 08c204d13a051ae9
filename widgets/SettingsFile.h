// The settings functions: one key of one section of a settings file, read
// with its default or written, for the program's own settings file and for
// the preset files of the dialogs and panels. Every access opens the file
// anew, so nothing is cached between windows. A missing file or key reads
// as the default; a failed write is not reported (the next read gives the
// default). GUI thread only.
#pragma once

#include <string>

int iniReadInteger(const std::wstring& section, const std::wstring& key, int def, const std::wstring& file);
bool iniReadBool(const std::wstring& section, const std::wstring& key, bool def, const std::wstring& file);
double iniReadFloat(const std::wstring& section, const std::wstring& key, double def, const std::wstring& file);
std::wstring iniReadString(const std::wstring& section, const std::wstring& key, const std::wstring& def,
                           const std::wstring& file);
void iniWriteInteger(const std::wstring& section, const std::wstring& key, int value, const std::wstring& file);
void iniWriteBool(const std::wstring& section, const std::wstring& key, bool value, const std::wstring& file);
void iniWriteFloat(const std::wstring& section, const std::wstring& key, double value, const std::wstring& file);
void iniWriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file);
// The program's settings path (AppDataDir + "Zentrel.INI") without the
// final "q" that every file name above gets.
std::wstring settingsFile();
