<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="de_DE">
<context>
    <name>QTranslator</name>
    <message>
        <source>languageName</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>languageVersion</source>
        <translation>version3.6</translation>
    </message>
    <message>
        <source>languageLocale</source>
        <translation>de_DE</translation>
    </message>
</context>
</TS>
