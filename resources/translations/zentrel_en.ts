<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="de_DE">
<context>
    <name>QTranslator</name>
    <message>
        <source>languageName</source>
        <translation>English</translation>
    </message>
    <message>
        <source>languageVersion</source>
        <translation>version3.6</translation>
    </message>
    <message>
        <source>languageLocale</source>
        <translation>en_US</translation>
    </message>
</context>
<context>
    <name>ZentrelQTClass</name>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Import/Export</source>
        <translation>Import/Export</translation>
    </message>
    <message>
        <source>Einzelbilder exportieren</source>
        <translation>Export single images</translation>
    </message>
    <message>
        <source>Ansicht</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Arbeitsfläche</source>
        <translation>Working area</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>Design</translation>
    </message>
    <message>
        <source>Einzelbilder</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>Panorama</source>
        <translation>Panorama</translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Optimieren</source>
        <translation>Optimize</translation>
    </message>
    <message>
        <source>Fenster</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Neues Projekt</source>
        <translation>New project</translation>
    </message>
    <message>
        <source>Projekt öffnen...</source>
        <translation>Open project...</translation>
    </message>
    <message>
        <source>Projekt speichern</source>
        <translation>Save project</translation>
    </message>
    <message>
        <source>Projekt speichern unter...</source>
        <translation>Save project as...</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Bilder importieren...</source>
        <translation>Import images...</translation>
    </message>
    <message>
        <source>Als Bild speichern unter...</source>
        <translation>Save as image...</translation>
    </message>
    <message>
        <source>Als interaktives Panorama/Zoom Bild speichern unter...</source>
        <translation>Save as interactive panorama/zoom image...</translation>
    </message>
    <message>
        <source>Panoramabild importieren...</source>
        <translation>Import panorama image...</translation>
    </message>
    <message>
        <source>Im PSD-Format mit Ebenen...</source>
        <translation>As PSD with layers...</translation>
    </message>
    <message>
        <source>Als Folge von TIFF-Dateien...</source>
        <translation>As series of TIFF files...</translation>
    </message>
    <message>
        <source>Als Multipage-TIFF...</source>
        <translation>As multipage TIFF...</translation>
    </message>
    <message>
        <source>Panorama drucken...</source>
        <translation>Print panorama...</translation>
    </message>
    <message>
        <source>Einstellungen...</source>
        <translation>Preferences...</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Vergrößern</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Verkleinern</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Originalgröße</source>
        <translation>Original size</translation>
    </message>
    <message>
        <source>weiß</source>
        <translation>white</translation>
    </message>
    <message>
        <source>dunkelgrau</source>
        <translation>dark grey</translation>
    </message>
    <message>
        <source>schwarz</source>
        <translation>black</translation>
    </message>
    <message>
        <source>hell</source>
        <translation>light</translation>
    </message>
    <message>
        <source>dunkel</source>
        <translation>dark</translation>
    </message>
    <message>
        <source>Bildnummern anzeigen</source>
        <translation>Show image numbers</translation>
    </message>
    <message>
        <source>Gitternetz anzeigen</source>
        <translation>Show grid</translation>
    </message>
    <message>
        <source>Hotspots anzeigen</source>
        <translation>Show hotspots</translation>
    </message>
    <message>
        <source>Einzelbilder-Verwaltung</source>
        <translation>Image manager</translation>
    </message>
    <message>
        <source>Alle auswählen</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Auswahl aufheben</source>
        <translation>Deselect all</translation>
    </message>
    <message>
        <source>Reihenfolge umkehren</source>
        <translation>Reverse order</translation>
    </message>
    <message>
        <source>Nach rechts drehen</source>
        <translation>Rotate right</translation>
    </message>
    <message>
        <source>180° drehen</source>
        <translation>Rotate 180°</translation>
    </message>
    <message>
        <source>Nach links drehen</source>
        <translation>Rotate left</translation>
    </message>
    <message>
        <source>Aktuelles Bild frei drehen...</source>
        <translation>Rotate current image freely...</translation>
    </message>
    <message>
        <source>Aktuelles Bild beschneiden...</source>
        <translation>Crop current image...</translation>
    </message>
    <message>
        <source>Aktuelles Bild maskieren...</source>
        <translation>Mask current image...</translation>
    </message>
    <message>
        <source>Eigenschaften aktuelles Bild</source>
        <translation>Current image properties</translation>
    </message>
    <message>
        <source>Originale wiederherstellen</source>
        <translation>Restore originals</translation>
    </message>
    <message>
        <source>Ausgewählte Bilder ersetzen...</source>
        <translation>Replace selected images...</translation>
    </message>
    <message>
        <source>Ausgewählte Bilder entfernen</source>
        <translation>Remove selected images</translation>
    </message>
    <message>
        <source>Vorgaben</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>(Teil-)Panorama ausrichten</source>
        <translation>Align (partial) panorama</translation>
    </message>
    <message>
        <source>360°-Panorama ausrichten</source>
        <translation>Align 360° panorama</translation>
    </message>
    <message>
        <source>Berechnen/Zuschneiden</source>
        <translation>Render/Crop</translation>
    </message>
    <message>
        <source>Skalieren</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Hotspots</source>
        <translation>Hotspots</translation>
    </message>
    <message>
        <source>Projektion erstellen</source>
        <translation>Create projection</translation>
    </message>
    <message>
        <source>Komplett zurücksetzen</source>
        <translation>Reset completely</translation>
    </message>
    <message>
        <source>Standort bearbeiten</source>
        <translation>Edit location</translation>
    </message>
    <message>
        <source>Eigenschaften Panorama</source>
        <translation>Panorama properties</translation>
    </message>
    <message>
        <source>Vorgaben/Brennweite ändern...</source>
        <translation>Change presets/focal length...</translation>
    </message>
    <message>
        <source>Maskierung bearbeiten...</source>
        <translation>Edit masks...</translation>
    </message>
    <message>
        <source>Kontrollpunkte bearbeiten...</source>
        <translation>Edit control points...</translation>
    </message>
    <message>
        <source>Bildausrichtung ändern...</source>
        <translation>Change image alignment...</translation>
    </message>
    <message>
        <source>Detailanpassungen ändern...</source>
        <translation>Change detail alignment...</translation>
    </message>
    <message>
        <source>Überblendungen ändern...</source>
        <translation>Change blendings...</translation>
    </message>
    <message>
        <source>Belichtungskorrektur ändern...</source>
        <translation>Change exposure correction...</translation>
    </message>
    <message>
        <source>Horizont begradigen...</source>
        <translation>Straighten horizon...</translation>
    </message>
    <message>
        <source>Grafik einfügen...</source>
        <translation>Insert graphics...</translation>
    </message>
    <message>
        <source>Überlappend</source>
        <translation>Cascade</translation>
    </message>
    <message>
        <source>Nebeneinander</source>
        <translation>Tile</translation>
    </message>
    <message>
        <source>Alle minimieren</source>
        <translation>Minimize all</translation>
    </message>
    <message>
        <source>Handbuch öffnen</source>
        <translation>Open manual</translation>
    </message>
    <message>
        <source>Dokumentation Zentrel Viewer öffnen</source>
        <translation>Open Zentrel Viewer documentation</translation>
    </message>
    <message>
        <source>Auf Updates prüfen...</source>
        <translation>Check for updates...</translation>
    </message>
    <message>
        <source>Über...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>Hinzufügen</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Nach links/oben verschieben</source>
        <translation>Move left/up</translation>
    </message>
    <message>
        <source>Nach rechts/unten verschieben</source>
        <translation>Move right/down</translation>
    </message>
    <message>
        <source>Importieren...</source>
        <translation>Import...</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
</context>
<context>
    <name>QMainWindow</name>
    <message>
        <source>Übersicht</source>
        <translation>Overview</translation>
    </message>
    <message>
        <source>Ansicht:</source>
        <translation>View:</translation>
    </message>
    <message>
        <source>Größe Miniaturbilder:</source>
        <translation>Thumbnail size:</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Das Handbuch wurde nicht gefunden: %1</source>
        <translation>The manual was not found: %1</translation>
    </message>
    <message>
        <source>Die Dokumentation des Web-Viewers wurde nicht gefunden: %1</source>
        <translation>The web viewer documentation was not found: %1</translation>
    </message>
    <message>
        <source>Die Datei %1 konnte nicht geöffnet werden.</source>
        <translation>The file %1 could not be opened.</translation>
    </message>
    <message>
        <source>Das Fenster „%1“ wartet auf eine Antwort.</source>
        <translation>The window “%1” is waiting for an answer.</translation>
    </message>
    <message>
        <source>Das Bildformat-Modul %1 fehlt; ohne es kann Zentrel keine Bilder lesen und schreiben.</source>
        <translation>The image format module %1 is missing; without it Zentrel cannot read or write images.</translation>
    </message>
    <message>
        <source>Die Bildformat-Module im Ordner %1 lassen sich nicht laden oder bieten nicht alle nötigen Bildformate an.</source>
        <translation>The image format modules in the folder %1 cannot be loaded or do not offer all the image formats needed.</translation>
    </message>
    <message>
        <source>Das Filter-Modul %1 fehlt oder bietet keinen Filter an; Zentrel ist nicht vollständig installiert.</source>
        <translation>The filter module %1 is missing or offers no filter; Zentrel is not completely installed.</translation>
    </message>
    <message>
        <source>Der temporäre Ordner %1 kann nicht angelegt werden.</source>
        <translation>The temporary folder %1 cannot be created.</translation>
    </message>
    <message>
        <source>Die Projektdatei %1 wurde nicht gefunden oder ist nicht lesbar.</source>
        <translation>The project file %1 was not found or cannot be read.</translation>
    </message>
    <message>
        <source>Die Datei %1 ist kein gültiges Panorama-Projekt.</source>
        <translation>The file %1 is not a valid panorama project.</translation>
    </message>
    <message>
        <source>Ein Bild des Projekts %1 wurde nicht gefunden: %2.</source>
        <translation>An image of the project %1 was not found: %2.</translation>
    </message>
    <message>
        <source>Ein Bild des Projekts %1 wurde nicht gefunden.</source>
        <translation>An image of the project %1 was not found.</translation>
    </message>
    <message>
        <source>Das Panorama-Projekt %1 ist fehlerhaft.</source>
        <translation>The panorama project %1 is damaged.</translation>
    </message>
    <message>
        <source>Die Bilder des Projekts %1 konnten nicht geladen werden.</source>
        <translation>The images of the project %1 could not be loaded.</translation>
    </message>
    <message>
        <source>Die Größe eines oder mehrerer Einzelbilder des Projekts %1 stimmt nicht mehr mit der ursprünglichen Größe überein.</source>
        <translation>The size of one or more source images of the project %1 no longer matches their original size.</translation>
    </message>
    <message>
        <source>Das Projekt %1 konnte nicht geladen werden.</source>
        <translation>The project %1 could not be loaded.</translation>
    </message>
    <message>
        <source>Im Ordner %1 wurden keine Bildformat-Module gefunden.</source>
        <translation>No image format modules were found in the folder %1.</translation>
    </message>
    <message>
        <source>Die Datei %1 kann nicht geschrieben werden.</source>
        <translation>The file %1 cannot be written.</translation>
    </message>
    <message>
        <source>Ein Projekt in einem Fenster zu öffnen ist in dieser Version nicht möglich.</source>
        <translation>Opening a project in a window is not possible in this version.</translation>
    </message>
    <message>
        <source>Das Bild %1 wurde nicht gefunden.</source>
        <translation>The image %1 was not found.</translation>
    </message>
    <message>
        <source>Die Bilder konnten nicht geladen werden.</source>
        <translation>The images could not be loaded.</translation>
    </message>
    <message>
        <source>Bilder in einem Projektfenster zu öffnen ist in dieser Version nicht möglich.</source>
        <translation>Opening images in a project window is not possible in this version.</translation>
    </message>
    <message>
        <source>Das Projekt enthält kein berechnetes Panorama; es wurde nichts gespeichert.</source>
        <translation>The project holds no rendered panorama; nothing was saved.</translation>
    </message>
    <message>
        <source>Der Ordner %1 wurde nicht gefunden.</source>
        <translation>The folder %1 was not found.</translation>
    </message>
    <message>
        <source>In den Ordner %1 kann nicht geschrieben werden.</source>
        <translation>The folder %1 cannot be written to.</translation>
    </message>
    <message>
        <source>Der Web-Export %1 konnte nicht vorbereitet werden.</source>
        <translation>The web export %1 could not be prepared.</translation>
    </message>
    <message>
        <source>Der Web-Export %1 ist fehlgeschlagen: %2</source>
        <translation>The web export %1 failed: %2</translation>
    </message>
    <message>
        <source>Im Finder zeigen</source>
        <translation>Show in file manager</translation>
    </message>
    <message>
        <source>Ausrichten</source>
        <translation>Align</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Aufgabe:</source>
        <translation>Task:</translation>
    </message>
    <message>
        <source>Panorama erstellen</source>
        <translation>Create panorama</translation>
    </message>
    <message>
        <source>Dokument zusammenfügen</source>
        <translation>Merge document</translation>
    </message>
    <message>
        <source>Ansicht:</source>
        <translation>View:</translation>
    </message>
    <message>
        <source>Ansicht</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Originalgröße</source>
        <translation>Original size</translation>
    </message>
    <message>
        <source>Optimale Höhe</source>
        <translation>Best height</translation>
    </message>
    <message>
        <source>Übersicht</source>
        <translation>Overview</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Diesen Hinweis nicht mehr anzeigen</source>
        <translation>Do not show this notice again</translation>
    </message>
    <message>
        <source>Bilder ausrichten</source>
        <translation>Align images</translation>
    </message>
    <message>
        <source>Panorama speichern</source>
        <translation>Save panorama</translation>
    </message>
    <message>
        <source>keines (sRGB)</source>
        <translation>none (sRGB)</translation>
    </message>
</context>
</TS>
