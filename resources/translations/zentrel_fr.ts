<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Über</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Lizenzinformationen der verwendeten Bibliotheken...</source>
        <translation>Informations de licence des bibliothèques utilisées...</translation>
    </message>
    <message>
        <source>Setzt Reihen überlappender Fotos zu Panoramen zusammen.</source>
        <translation>Assemble des séries de photos qui se recouvrent en panoramas.</translation>
    </message>
    <message>
        <source>Verwendet Qt %1, libjpeg-turbo, libpng, libtiff, LibRaw, Little CMS und Imath.</source>
        <translation>Utilise Qt %1, libjpeg-turbo, libpng, libtiff, LibRaw, Little CMS et Imath.</translation>
    </message>
</context>
<context>
    <name>CamEditDialog</name>
    <message>
        <source>Kameradaten bearbeiten</source>
        <translation>Modifier les données de l&apos;appareil</translation>
    </message>
    <message>
        <source>Bezeichnung</source>
        <translation>Désignation</translation>
    </message>
    <message>
        <source>Hersteller:</source>
        <translation>Fabricant :</translation>
    </message>
    <message>
        <source>Modell:</source>
        <translation>Modèle :</translation>
    </message>
    <message>
        <source>Kameradaten</source>
        <translation>Données de l&apos;appareil</translation>
    </message>
    <message>
        <source>Eingabe mittels:</source>
        <translation>Saisie par :</translation>
    </message>
    <message>
        <source>Äquivalente Brennweite bei 35mm Kleinbild-Kamera</source>
        <translation>Focale équivalente en 24x36 (35 mm)</translation>
    </message>
    <message>
        <source>Min. Brennweite:</source>
        <translation>Focale min. :</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Max. Brennweite:</source>
        <translation>Focale max. :</translation>
    </message>
    <message>
        <source>Tatsächliche Brennweite der Digitalkamera</source>
        <translation>Focale réelle de l&apos;appareil numérique</translation>
    </message>
    <message>
        <source>Brennweitenverlängerungsfaktor der Kamera</source>
        <translation>Coefficient multiplicateur (crop factor) de l&apos;appareil</translation>
    </message>
    <message>
        <source>Verlängerungsfaktor:</source>
        <translation>Coefficient :</translation>
    </message>
    <message>
        <source>Den Wert für das 35mm-Brennweiten-Äquivalent aus den Exif-Daten verwenden, falls vorhanden.</source>
        <translation>Utiliser la focale équivalente 35 mm des données EXIF, si elle existe.</translation>
    </message>
    <message>
        <source>EXIF-Kennung der Kamera</source>
        <translation>Identification EXIF de l&apos;appareil</translation>
    </message>
    <message>
        <source>MAKE:</source>
        <translation>MAKE :</translation>
    </message>
    <message>
        <source>MODEL:</source>
        <translation>MODEL :</translation>
    </message>
</context>
<context>
    <name>CropDialog</name>
    <message>
        <source>Zuschneiden - Fischaugen-Bild</source>
        <translation>Recadrage - image fisheye</translation>
    </message>
    <message>
        <source>Kreisförmige Fischaugenbilder enthalten Bereiche, die vor der Verarbeitung entfernt werden sollten.
Sie können hier den automatisch ermittelten Zuschnitt bearbeiten.</source>
        <translation>Les images fisheye circulaires contiennent des zones à supprimer avant le traitement.
Vous pouvez modifier ici le recadrage détecté automatiquement.</translation>
    </message>
    <message>
        <source>Kreisförmiges Zuschneiden</source>
        <translation>Recadrage circulaire</translation>
    </message>
    <message>
        <source>Mittelpunkt</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X :</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y :</translation>
    </message>
    <message>
        <source>Radius</source>
        <translation>Rayon</translation>
    </message>
    <message>
        <source>Pixel</source>
        <translation>pixels</translation>
    </message>
    <message>
        <source>Änderung nur auf dieses Bild anwenden</source>
        <translation>Appliquer la modification à cette image seulement</translation>
    </message>
    <message>
        <source>Nur dieses Bild</source>
        <translation>Cette image seulement</translation>
    </message>
    <message>
        <source>Bildgröße:</source>
        <translation>Taille de l&apos;image :</translation>
    </message>
    <message>
        <source>- x - Pixel</source>
        <translation>- x - pixels</translation>
    </message>
    <message>
        <source>Alle zurücksetzen</source>
        <translation>Tout réinitialiser</translation>
    </message>
    <message>
        <source>Entfernen</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Übersicht</source>
        <translation>Vue d&apos;ensemble</translation>
    </message>
    <message>
        <source>Originalgröße</source>
        <translation>Taille originale</translation>
    </message>
    <message>
        <source>Ansicht vergrößern</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>Ansicht verkleinern</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Ansicht: %1%</source>
        <translation>Affichage : %1%</translation>
    </message>
    <message>
        <source>%1 x %2 Pixel</source>
        <translation>%1 x %2 pixels</translation>
    </message>
</context>
<context>
    <name>ExportLayers</name>
    <message>
        <source>Das Panorama liegt nicht im Arbeitsspeicher vor.
Bitte erzeugen Sie das Panorama im Arbeitsspeicher, bevor Sie es als Photoshop-Datei mit Ebenen exportieren.</source>
        <translation>Le panorama n&apos;est pas en mémoire.
Veuillez générer le panorama en mémoire avant de l&apos;exporter en fichier Photoshop avec calques.</translation>
    </message>
</context>
<context>
    <name>FXDialog</name>
    <message>
        <source>Tonkurve</source>
        <translation>Courbe de tonalité</translation>
    </message>
    <message>
        <source>Kurve</source>
        <translation>Courbe</translation>
    </message>
    <message>
        <source>Kanal:</source>
        <translation>Canal :</translation>
    </message>
    <message>
        <source>Modus:</source>
        <translation>Mode :</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Glätten</source>
        <translation>Lisser</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Laden...</source>
        <translation>Charger...</translation>
    </message>
    <message>
        <source>Speichern...</source>
        <translation>Enregistrer...</translation>
    </message>
</context>
<context>
    <name>FXDialog2</name>
    <message>
        <source>Schärfen</source>
        <translation>Netteté</translation>
    </message>
    <message>
        <source>leicht</source>
        <translation>légère</translation>
    </message>
    <message>
        <source>mittel</source>
        <translation>moyenne</translation>
    </message>
    <message>
        <source>stark</source>
        <translation>forte</translation>
    </message>
</context>
<context>
    <name>FXDialog3</name>
    <message>
        <source>Farbausgleich</source>
        <translation>Balance des couleurs</translation>
    </message>
    <message>
        <source>Farbe</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Cyan - Rot:</source>
        <translation>Cyan - Rouge :</translation>
    </message>
    <message>
        <source>Magenta - Grün:</source>
        <translation>Magenta - Vert :</translation>
    </message>
    <message>
        <source>Gelb - Blau:</source>
        <translation>Jaune - Bleu :</translation>
    </message>
    <message>
        <source>Bereich</source>
        <translation>Plage</translation>
    </message>
    <message>
        <source>Schatten</source>
        <translation>Ombres</translation>
    </message>
    <message>
        <source>Mitteltöne</source>
        <translation>Tons moyens</translation>
    </message>
    <message>
        <source>Lichter</source>
        <translation>Hautes lumières</translation>
    </message>
    <message>
        <source>Helligkeit beibehalten</source>
        <translation>Conserver la luminosité</translation>
    </message>
</context>
<context>
    <name>FXDialog4</name>
    <message>
        <source>Ebenenausgleich</source>
        <translation>Niveaux</translation>
    </message>
    <message>
        <source>Kanal:</source>
        <translation>Canal :</translation>
    </message>
    <message>
        <source>Eingabewerte</source>
        <translation>Niveaux d&apos;entrée</translation>
    </message>
    <message>
        <source>Ausgabewerte</source>
        <translation>Niveaux de sortie</translation>
    </message>
    <message>
        <source>Gamma:</source>
        <translation>Gamma :</translation>
    </message>
</context>
<context>
    <name>FXDialog7</name>
    <message>
        <source>Helligkeit/Kontrast</source>
        <translation>Luminosité/Contraste</translation>
    </message>
    <message>
        <source>Helligkeit:</source>
        <translation>Luminosité :</translation>
    </message>
    <message>
        <source>Kontrast:</source>
        <translation>Contraste :</translation>
    </message>
    <message>
        <source>Gamma:</source>
        <translation>Gamma :</translation>
    </message>
</context>
<context>
    <name>FXDialog8</name>
    <message>
        <source>Unscharfmaske</source>
        <translation>Masque flou</translation>
    </message>
    <message>
        <source>Radius:</source>
        <translation>Rayon :</translation>
    </message>
    <message>
        <source>Grenzwert:</source>
        <translation>Seuil :</translation>
    </message>
</context>
<context>
    <name>FocalSettingsDialog</name>
    <message>
        <source>Einstellungen</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Effacer</translation>
    </message>
</context>
<context>
    <name>FormatOptions</name>
    <message>
        <source>JPEG-Optionen</source>
        <translation>Options JPEG</translation>
    </message>
    <message>
        <source>Qualität:</source>
        <translation>Qualité :</translation>
    </message>
    <message>
        <source>TIFF-Optionen</source>
        <translation>Options TIFF</translation>
    </message>
    <message>
        <source>Keine</source>
        <translation>Aucune</translation>
    </message>
    <message>
        <source>Komprimierung:</source>
        <translation>Compression :</translation>
    </message>
</context>
<context>
    <name>GeotaggingDialog</name>
    <message>
        <source>Standort bearbeiten (Geotagging)</source>
        <translation>Modifier le lieu (géolocalisation)</translation>
    </message>
    <message>
        <source>Hier können Sie dem Panorama Ortsinformation hinzufügen oder bearbeiten.

Breiten- und Längengrad können in Dezimalschreibweise (z.B. -74,0445) oder Gradschreibweise (z.B. W74° 2&apos; 40,2&quot; oder 74° 2,670&apos; W) angegeben werden. Alternativ können Sie eine Url aus Google Maps, Bing Maps oder Yahoo Maps mit Ortsinformation in eines der Felder kopieren.</source>
        <translation>Vous pouvez ajouter ou modifier ici les informations de lieu du panorama.

La latitude et la longitude peuvent être saisies en notation décimale (p. ex. -74,0445) ou en degrés (p. ex. W74° 2&apos; 40,2&quot; ou 74° 2,670&apos; W). Vous pouvez aussi coller dans l&apos;un des champs une URL de Google Maps, Bing Maps ou Yahoo Maps contenant des informations de lieu.</translation>
    </message>
    <message>
        <source>GPS-Koordinaten</source>
        <translation>Coordonnées GPS</translation>
    </message>
    <message>
        <source>Breitengrad:</source>
        <translation>Latitude :</translation>
    </message>
    <message>
        <source>Längengrad:</source>
        <translation>Longitude :</translation>
    </message>
    <message>
        <source>Richtung Bildmitte (°):</source>
        <translation>Direction du centre de l&apos;image (°) :</translation>
    </message>
    <message>
        <source>Höhe (m):</source>
        <translation>Altitude (m) :</translation>
    </message>
</context>
<context>
    <name>IOpenDialog</name>
    <message>
        <source>Bilder importieren...</source>
        <translation>Importer des images...</translation>
    </message>
    <message>
        <source>RAW-Parameter</source>
        <translation>Paramètres RAW</translation>
    </message>
    <message>
        <source>Möchten Sie die Parameter für den RAW-Import verändern?</source>
        <translation>Voulez-vous modifier les paramètres d&apos;importation RAW ?</translation>
    </message>
</context>
<context>
    <name>IOpenProjectDialog</name>
    <message>
        <source>Panorama-Projekt öffnen...</source>
        <translation>Ouvrir un projet panoramique...</translation>
    </message>
    <message>
        <source>Panorama Projekt (*.dud)|*.dud|Alle Dateien (*.*)|*.*</source>
        <translation>Projet panoramique (*.dud)|*.dud|Tous les fichiers (*.*)|*.*</translation>
    </message>
</context>
<context>
    <name>ISaveDialog</name>
    <message>
        <source>Als Bild speichern unter...</source>
        <translation>Enregistrer comme image...</translation>
    </message>
    <message>
        <source>%ls besteht bereits.
Möchten Sie sie ersetzen?</source>
        <translation>%ls existe déjà.
Voulez-vous le remplacer ?</translation>
    </message>
    <message>
        <source>Hinweis</source>
        <translation>Remarque</translation>
    </message>
</context>
<context>
    <name>ImageFormats</name>
    <message>
        <source>Das Bildformat-Modul &quot;%1&quot; konnte nicht geladen werden: %2</source>
        <translation>Le module de format d&apos;image « %1 » n&apos;a pas pu être chargé : %2</translation>
    </message>
    <message>
        <source>Das Bildformat-Modul &quot;%1&quot; hat keinen Einstiegspunkt &quot;IOEntry&quot;.</source>
        <translation>Le module de format d&apos;image « %1 » n&apos;a pas de point d&apos;entrée « IOEntry ».</translation>
    </message>
    <message>
        <source>Alle Dateien (*.*)|*.*</source>
        <translation>Tous les fichiers (*.*)|*.*</translation>
    </message>
    <message>
        <source>Die folgenden Bildformate werden von keinem Bildformat-Modul angeboten:</source>
        <translation>Les formats d&apos;image suivants ne sont proposés par aucun module de format d&apos;image :</translation>
    </message>
</context>
<context>
    <name>ImageManageWidget</name>
    <message>
        <source>Hinweis</source>
        <translation>Remarque</translation>
    </message>
    <message>
        <source>Die Viewpoint- oder Standpunkt-Korrektur ermöglicht es Bilder zu optimieren, die nicht exakt aus dem Mittelpunkt der Szene (Nodalpunkt) aufgenommen wurden.
Sie sollte nur für ausgewählte Bilder eines Panoramas aktiviert werden.
Insbesondere bei Aufnahmen mit Stativ lässt sich mit der Viewpoint-Korrektur ein weiteres, freihand aufgenommenes Nadirbild (Bodenbild) sehr gut ins Panorama einpassen.</source>
        <translation>La correction du point de vue permet d&apos;optimiser des images qui n&apos;ont pas été prises exactement depuis le centre de la scène (point nodal).
Elle ne doit être activée que pour certaines images d&apos;un panorama.
Notamment pour les prises sur trépied, la correction du point de vue permet d&apos;intégrer très bien au panorama une image du nadir (image du sol) prise à main levée.</translation>
    </message>
    <message>
        <source> bei </source>
        <translation> à </translation>
    </message>
    <message>
        <source>&lt;nobr&gt;Name: </source>
        <translation>&lt;nobr&gt;Nom : </translation>
    </message>
    <message>
        <source>&lt;nobr&gt;Brennweite: </source>
        <translation>&lt;nobr&gt;Focale : </translation>
    </message>
    <message>
        <source>&lt;nobr&gt;Belichtung: </source>
        <translation>&lt;nobr&gt;Exposition : </translation>
    </message>
    <message>
        <source>&lt;nobr&gt;ISO: </source>
        <translation>&lt;nobr&gt;ISO : </translation>
    </message>
    <message>
        <source>&lt;nobr&gt;Abmessungen: </source>
        <translation>&lt;nobr&gt;Dimensions : </translation>
    </message>
    <message>
        <source> Pixel </source>
        <translation> pixels </translation>
    </message>
    <message>
        <source> Bit)</source>
        <translation> bits)</translation>
    </message>
    <message>
        <source>&lt;nobr&gt;Aufnahmedatum: </source>
        <translation>&lt;nobr&gt;Date de prise de vue : </translation>
    </message>
    <message>
        <source>Belichtung &amp;nbsp;</source>
        <translation>Exposition &amp;nbsp;</translation>
    </message>
    <message>
        <source>ISO &amp;nbsp;</source>
        <translation>ISO &amp;nbsp;</translation>
    </message>
    <message>
        <source>Name &amp;nbsp;</source>
        <translation>Nom &amp;nbsp;</translation>
    </message>
    <message>
        <source>Aufnahmedatum &amp;nbsp;</source>
        <translation>Date de prise de vue &amp;nbsp;</translation>
    </message>
    <message>
        <source>Belichtung</source>
        <translation>Exposition</translation>
    </message>
    <message>
        <source>Weißabgleich (R/B)</source>
        <translation>Balance des blancs (R/B)</translation>
    </message>
    <message>
        <source>Brennweite &amp;nbsp;</source>
        <translation>Focale &amp;nbsp;</translation>
    </message>
    <message>
        <source>Abmessungen &amp;nbsp;</source>
        <translation>Dimensions &amp;nbsp;</translation>
    </message>
    <message>
        <source>)</source>
        <translation>)</translation>
    </message>
    <message>
        <source>Brennweite (berechnet) &amp;nbsp;</source>
        <translation>Focale (calculée) &amp;nbsp;</translation>
    </message>
    <message>
        <source>HFoV &amp;nbsp;</source>
        <translation>Champ horiz. &amp;nbsp;</translation>
    </message>
    <message>
        <source>Objektiv-Parameter [a,b,c,d,x,y]...&amp;nbsp;</source>
        <translation>Paramètres d&apos;objectif [a,b,c,d,x,y]...&amp;nbsp;</translation>
    </message>
    <message>
        <source>Vignettierung [v1,v2,v3]...&amp;nbsp;</source>
        <translation>Vignetage [v1,v2,v3]...&amp;nbsp;</translation>
    </message>
    <message>
        <source>1 Bild</source>
        <translation>1 image</translation>
    </message>
    <message>
        <source>%d Bilder</source>
        <translation>%d images</translation>
    </message>
    <message>
        <source>Die automatische Bild-Ausrichtung selektiv für einzelne Bilder aktivieren oder deaktivieren. So können z.B. einzelne Bilder von der automatischen Ausrichtung ausgeschlossen werden.</source>
        <translation>Activer ou désactiver l&apos;alignement automatique pour certaines images. On peut ainsi exclure des images de l&apos;alignement automatique.</translation>
    </message>
    <message>
        <source>Die automatische Belichtungskorrektur selektiv für einzelne Bilder aktivieren oder deaktivieren. So können z.B. einzelne Bilder von der automatischen Belichtungskorrektur ausgeschlossen werden.</source>
        <translation>Activer ou désactiver la correction automatique de l&apos;exposition pour certaines images. On peut ainsi exclure des images de la correction automatique de l&apos;exposition.</translation>
    </message>
    <message>
        <source>Ausrichtung (x-Offset|y-Offset)</source>
        <translation>Alignement (décalage x|décalage y)</translation>
    </message>
    <message>
        <source>variabel</source>
        <translation>variable</translation>
    </message>
    <message>
        <source>Vollbild-Fischauge (fullframe)</source>
        <translation>Fisheye plein cadre</translation>
    </message>
    <message>
        <source>Rundbild-Fischauge (circular)</source>
        <translation>Fisheye circulaire</translation>
    </message>
    <message>
        <source>reguläres Objektiv</source>
        <translation>objectif standard</translation>
    </message>
    <message>
        <source> Pixel</source>
        <translation> pixels</translation>
    </message>
    <message>
        <source> Bit</source>
        <translation> bits</translation>
    </message>
    <message>
        <source>Viewpoint-Korrektur</source>
        <translation>Correction du point de vue</translation>
    </message>
    <message>
        <source>Selektive Ausrichtung</source>
        <translation>Alignement sélectif</translation>
    </message>
    <message>
        <source>Selektive Belichtungskorrektur</source>
        <translation>Correction sélective de l&apos;exposition</translation>
    </message>
    <message>
        <source>kleine Miniaturbilder</source>
        <translation>petites miniatures</translation>
    </message>
    <message>
        <source>mittlere Miniaturbilder</source>
        <translation>miniatures moyennes</translation>
    </message>
    <message>
        <source>große Miniaturbilder</source>
        <translation>grandes miniatures</translation>
    </message>
    <message>
        <source>Bild/Gruppe</source>
        <translation>Image/groupe</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Bildeigenschaften</source>
        <translation>Propriétés de l&apos;image</translation>
    </message>
    <message>
        <source>Ausrichtung (yaw|pitch|roll)</source>
        <translation>Orientation (lacet|tangage|roulis)</translation>
    </message>
    <message>
        <source>Belichtungs-Korrektur</source>
        <translation>Correction d&apos;exposition</translation>
    </message>
</context>
<context>
    <name>LensDatabaseDialog</name>
    <message>
        <source>Objektiv-Datenbank</source>
        <translation>Base de données d&apos;objectifs</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Laden und Speichern von&lt;br/&gt;Brennweite, Objektiv- und Vignettierungsparametern&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Charger et enregistrer&lt;br/&gt;focale, paramètres d&apos;objectif et de vignetage&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Aktuelles Objektiv eintragen</source>
        <translation>Ajouter l&apos;objectif actuel</translation>
    </message>
    <message>
        <source>Bezeichnung:</source>
        <translation>Désignation :</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>&lt;p&gt;Linsenparameter:&lt;br/&gt;-&lt;br/&gt;Vignettierung:&lt;br/&gt;-&lt;br/&gt;-&lt;br/&gt;-&lt;/p&gt;</source>
        <translation>&lt;p&gt;Paramètres d&apos;objectif :&lt;br/&gt;-&lt;br/&gt;Vignetage :&lt;br/&gt;-&lt;br/&gt;-&lt;br/&gt;-&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Laden</source>
        <translation>Charger</translation>
    </message>
    <message>
        <source>&lt;unbenannt&gt;</source>
        <translation>&lt;sans nom&gt;</translation>
    </message>
    <message>
        <source>Vollbild-Fischauge</source>
        <translation>Fisheye plein cadre</translation>
    </message>
    <message>
        <source>Rundbild-Fischauge</source>
        <translation>Fisheye circulaire</translation>
    </message>
    <message>
        <source>reguläres Objektiv</source>
        <translation>objectif standard</translation>
    </message>
    <message>
        <source>Datenbank-Eintrag: </source>
        <translation>Entrée de la base : </translation>
    </message>
    <message>
        <source>Neuer Eintrag: </source>
        <translation>Nouvelle entrée : </translation>
    </message>
    <message>
        <source>Brennweite:</source>
        <translation>Focale :</translation>
    </message>
    <message>
        <source> mm&lt;/b&gt;,  (</source>
        <translation> mm&lt;/b&gt;,  (</translation>
    </message>
    <message>
        <source>Objektiv-Parameter [a, b, c, d, x-Shift, y-Shift]:</source>
        <translation>Paramètres d&apos;objectif [a, b, c, d, décalage x, décalage y] :</translation>
    </message>
    <message>
        <source>Vignettierung [v1, v2, v3]:</source>
        <translation>Vignetage [v1, v2, v3] :</translation>
    </message>
    <message>
        <source>Eintrag vorhanden</source>
        <translation>Entrée existante</translation>
    </message>
    <message>
        <source>Ein gleichnamiger Eintrag ist bereits vorhanden. Überschreiben?</source>
        <translation>Une entrée du même nom existe déjà. La remplacer ?</translation>
    </message>
    <message>
        <source>Eintrag löschen</source>
        <translation>Supprimer l&apos;entrée</translation>
    </message>
    <message>
        <source>Möchten Sie diesen Eintrag wirklich löschen?</source>
        <translation>Voulez-vous vraiment supprimer cette entrée ?</translation>
    </message>
</context>
<context>
    <name>LensParametersDialog</name>
    <message>
        <source>Objektiv-Parameter und Vignettierung</source>
        <translation>Paramètres d&apos;objectif et vignetage</translation>
    </message>
    <message>
        <source>Brennweite und Verzeichnung</source>
        <translation>Focale et distorsion</translation>
    </message>
    <message>
        <source>Automatisch ermitteln</source>
        <translation>Déterminer automatiquement</translation>
    </message>
    <message>
        <source>35mm-Äquivalent bei Digitalkameras</source>
        <translation>Équivalent 35 mm pour les appareils numériques</translation>
    </message>
    <message>
        <source>Brennweite:</source>
        <translation>Focale :</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Horizontales Sichtfeld (Field-of-View)</source>
        <translation>Champ de vision horizontal</translation>
    </message>
    <message>
        <source>HFoV:</source>
        <translation>Champ H. :</translation>
    </message>
    <message>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <source>Objektiv-Typ:</source>
        <translation>Type d&apos;objectif :</translation>
    </message>
    <message>
        <source>Regulär (rectilinear)</source>
        <translation>Standard (rectilinéaire)</translation>
    </message>
    <message>
        <source>Vollbild-Fischauge</source>
        <translation>Fisheye plein cadre</translation>
    </message>
    <message>
        <source>Rundbild-Fischauge</source>
        <translation>Fisheye circulaire</translation>
    </message>
    <message>
        <source>Verzeichnung bearbeiten</source>
        <translation>Modifier la distorsion</translation>
    </message>
    <message>
        <source>a:</source>
        <translation>a :</translation>
    </message>
    <message>
        <source>b:</source>
        <translation>b :</translation>
    </message>
    <message>
        <source>c:</source>
        <translation>c :</translation>
    </message>
    <message>
        <source>d:</source>
        <translation>d :</translation>
    </message>
    <message>
        <source>x-Shift:</source>
        <translation>Décalage x :</translation>
    </message>
    <message>
        <source>y-Shift:</source>
        <translation>Décalage y :</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Vignettierung</source>
        <translation>Vignetage</translation>
    </message>
    <message>
        <source>Vignettierung bearbeiten</source>
        <translation>Modifier le vignetage</translation>
    </message>
    <message>
        <source>v1:</source>
        <translation>v1 :</translation>
    </message>
    <message>
        <source>v2:</source>
        <translation>v2 :</translation>
    </message>
    <message>
        <source>v3:</source>
        <translation>v3 :</translation>
    </message>
    <message>
        <source>Objektiv-Datenbank...</source>
        <translation>Base de données d&apos;objectifs...</translation>
    </message>
    <message>
        <source>Objektiv-Parameter [a, b, c, d, x-Shift, y-Shift]:</source>
        <translation>Paramètres d&apos;objectif [a, b, c, d, décalage x, décalage y] :</translation>
    </message>
    <message>
        <source>Vignettierung [v1, v2, v3]:</source>
        <translation>Vignetage [v1, v2, v3] :</translation>
    </message>
</context>
<context>
    <name>LicensesDialog</name>
    <message>
        <source>Lizenzinformationen der verwendeten Bibliotheken</source>
        <translation>Informations de licence des bibliothèques utilisées</translation>
    </message>
</context>
<context>
    <name>LocationDialog</name>
    <message>
        <source>Zum Beispiel:
-74,0445 oder
W74° 2&apos; 40,2&quot; oder
74° 2,670&apos; W oder
W 74 2 40,2</source>
        <translation>Par exemple :
-74,0445 ou
W74° 2&apos; 40,2&quot; ou
74° 2,670&apos; W ou
W 74 2 40,2</translation>
    </message>
    <message>
        <source>Zum Beispiel:
40,68925 oder
N40° 41&apos; 21,3&quot; oder
40° 41,355&apos; N oder
N 40 41 21,3</source>
        <translation>Par exemple :
40,68925 ou
N40° 41&apos; 21,3&quot; ou
40° 41,355&apos; N ou
N 40 41 21,3</translation>
    </message>
</context>
<context>
    <name>MDIChildWin</name>
    <message>
        <source>Einzelbilder</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>3D-Ansicht</source>
        <translation>Vue 3D</translation>
    </message>
    <message>
        <source>2D-Ansicht</source>
        <translation>Vue 2D</translation>
    </message>
</context>
<context>
    <name>MainDlg</name>
    <message>
        <source>Interaktives HTML5-Panorama/Zoom-Bild speichern...</source>
        <translation>Enregistrer un panorama HTML5 interactif/une image zoomable...</translation>
    </message>
    <message>
        <source>Dateiname:</source>
        <translation>Nom du fichier :</translation>
    </message>
    <message>
        <source>Darstellungs-Typ:</source>
        <translation>Type d&apos;affichage :</translation>
    </message>
    <message>
        <source>Ausgabe</source>
        <translation>Sortie</translation>
    </message>
</context>
<context>
    <name>MaskDialog</name>
    <message>
        <source>Maskierung bearbeiten</source>
        <translation>Modifier le masque</translation>
    </message>
    <message>
        <source>Mit einer Maske können Sie unerwünschte Bereiche von der Verwendung im Panorama ausschließen.
So lassen sich z.B. ein Stativ oder Personen und Objekte, die in einem Bild in den Überlappungsbereich ragen aus dem Panorama entfernen.
Sie können die Maske mit der Maus auftragen. Die linke Maustaste fügt Bereiche zur Maske hinzu, die rechte dient zum Löschen.
Ändern Sie die Pinselgröße mit [Alt]+[Linke Maustaste nach links/rechts].</source>
        <translation>Un masque permet d&apos;exclure des zones indésirables du panorama.
Vous pouvez ainsi retirer du panorama un trépied, ou des personnes et objets qui empiètent sur la zone de recouvrement d&apos;une image.
Peignez le masque à la souris. Le bouton gauche ajoute des zones au masque, le bouton droit les efface.
Modifiez la taille du pinceau avec [Alt]+[bouton gauche de la souris vers la gauche/droite].</translation>
    </message>
    <message>
        <source>Kopieren</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Einfügen</source>
        <translation>Coller</translation>
    </message>
    <message>
        <source>Maske laden</source>
        <translation>Charger un masque</translation>
    </message>
    <message>
        <source>Maske speichern</source>
        <translation>Enregistrer le masque</translation>
    </message>
    <message>
        <source>Alles maskieren</source>
        <translation>Tout masquer</translation>
    </message>
    <message>
        <source>Maske löschen</source>
        <translation>Effacer le masque</translation>
    </message>
    <message>
        <source>Maskierungs-Werkzeug</source>
        <translation>Outil de masquage</translation>
    </message>
    <message>
        <source>Pinselgröße:</source>
        <translation>Taille du pinceau :</translation>
    </message>
    <message>
        <source>klein</source>
        <translation>petit</translation>
    </message>
    <message>
        <source>groß</source>
        <translation>grand</translation>
    </message>
    <message>
        <source>Vorschaufarbe:</source>
        <translation>Couleur d&apos;aperçu :</translation>
    </message>
    <message>
        <source>Magenta</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>Rot</source>
        <translation>Rouge</translation>
    </message>
    <message>
        <source>Grün</source>
        <translation>Vert</translation>
    </message>
    <message>
        <source>Blau</source>
        <translation>Bleu</translation>
    </message>
    <message>
        <source>Form:</source>
        <translation>Forme :</translation>
    </message>
    <message>
        <source>Rund</source>
        <translation>Ronde</translation>
    </message>
    <message>
        <source>Quadratisch</source>
        <translation>Carrée</translation>
    </message>
    <message>
        <source>Übersicht</source>
        <translation>Vue d&apos;ensemble</translation>
    </message>
    <message>
        <source>Originalgröße</source>
        <translation>Taille originale</translation>
    </message>
    <message>
        <source>Ansicht vergrößern</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>Ansicht verkleinern</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>Eine Ansicht</source>
        <translation>Vue unique</translation>
    </message>
    <message>
        <source>Geteilte Ansicht</source>
        <translation>Vue partagée</translation>
    </message>
    <message>
        <source>Es werden keine Kontrollpunkte in maskierten Bereichen angelegt. Vorhandene Kontrollpunkte werden gelöscht.</source>
        <translation>Aucun point de contrôle n&apos;est créé dans les zones masquées. Les points de contrôle existants sont supprimés.</translation>
    </message>
    <message>
        <source>Keine Kontrollpunkte in maskierten Bereichen</source>
        <translation>Aucun point de contrôle dans les zones masquées</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Ansicht: %1%</source>
        <translation>Affichage : %1%</translation>
    </message>
    <message>
        <source>Hinweis!</source>
        <translation>Remarque !</translation>
    </message>
    <message>
        <source>Das Bild enthält keine Maske zum Speichern.</source>
        <translation>L&apos;image ne contient aucun masque à enregistrer.</translation>
    </message>
    <message>
        <source>Maske speichern...</source>
        <translation>Enregistrer le masque...</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Fehler beim Speichern! Bild wurde nicht gespeichert.</source>
        <translation>Erreur lors de l&apos;enregistrement ! L&apos;image n&apos;a pas été enregistrée.</translation>
    </message>
    <message>
        <source>Unbekanntes oder ungeeignetes Bildformat für Maske in Datei %1!</source>
        <translation>Format d&apos;image inconnu ou inadapté pour un masque dans le fichier %1 !</translation>
    </message>
</context>
<context>
    <name>PanoImportDialog</name>
    <message>
        <source>Bestehendes Panoramabild importieren</source>
        <translation>Importer une image panoramique existante</translation>
    </message>
    <message>
        <source>Panorama-Eigenschaften</source>
        <translation>Propriétés du panorama</translation>
    </message>
    <message>
        <source>Typ:</source>
        <translation>Type :</translation>
    </message>
    <message>
        <source>360°-Rundum-Panorama</source>
        <translation>Panorama à 360°</translation>
    </message>
    <message>
        <source>Weitwinkel-Panorama (nicht-360°)</source>
        <translation>Panorama grand angle (non 360°)</translation>
    </message>
    <message>
        <source>Projektion:</source>
        <translation>Projection :</translation>
    </message>
    <message>
        <source>Horizontaler Bildwinkel (HFOV):</source>
        <translation>Champ de vision horizontal (HFOV) :</translation>
    </message>
    <message>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <source>Vertikaler Bildwinkel (VFOV):</source>
        <translation>Champ de vision vertical (VFOV) :</translation>
    </message>
    <message>
        <source>Bereich vertikales Sichtfeld:</source>
        <translation>Plage du champ de vision vertical :</translation>
    </message>
    <message>
        <source>bis</source>
        <translation>à</translation>
    </message>
    <message>
        <source>Lage des Horizonts:</source>
        <translation>Position de l&apos;horizon :</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>Fortfahren mit Horizont begradigen</source>
        <translation>Continuer avec le redressement de l&apos;horizon</translation>
    </message>
    <message>
        <source>Fortfahren mit Zuschneiden</source>
        <translation>Continuer avec le recadrage</translation>
    </message>
</context>
<context>
    <name>PanoInfoDialog</name>
    <message>
        <source>Eigenschaften Panorama</source>
        <translation>Propriétés du panorama</translation>
    </message>
    <message>
        <source>In Zwischenablage kopieren</source>
        <translation>Copier dans le presse-papiers</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PanoramaSingleRow</name>
    <message>
        <source>Details anpassen...</source>
        <translation>Ajustement des détails...</translation>
    </message>
    <message>
        <source>Überblenden...</source>
        <translation>Fusion...</translation>
    </message>
    <message>
        <source>Nicht ausreichend Speicher im System verfügbar! Das Zusammenfügen wurde abgebrochen.</source>
        <translation>Mémoire système insuffisante ! L&apos;assemblage a été annulé.</translation>
    </message>
    <message>
        <source>Belichtung angleichen...</source>
        <translation>Harmonisation de l&apos;exposition...</translation>
    </message>
</context>
<context>
    <name>PicInfoDialog</name>
    <message>
        <source>Bildinformation</source>
        <translation>Informations sur l&apos;image</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PopupOverviewDialog</name>
    <message>
        <source>Übersicht</source>
        <translation>Vue d&apos;ensemble</translation>
    </message>
</context>
<context>
    <name>PrefsDialog</name>
    <message>
        <source>Für diese Ausgabe ist kein Update-Dienst eingerichtet: es wird nicht nach Updates gesucht.</source>
        <translation>Aucun service de mise à jour n&apos;est configuré pour cette édition : aucune recherche de mises à jour n&apos;a lieu.</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Allgemein</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Import/Export</source>
        <translation>Import/Export</translation>
    </message>
    <message>
        <source>Stitch-Parameter</source>
        <translation>Paramètres d&apos;assemblage</translation>
    </message>
    <message>
        <source>Kameras</source>
        <translation>Appareils photo</translation>
    </message>
    <message>
        <source>Farbverwaltung</source>
        <translation>Gestion des couleurs</translation>
    </message>
    <message>
        <source>Ordner zum Speichern temporärer Daten</source>
        <translation>Dossier des données temporaires</translation>
    </message>
    <message>
        <source>Temp-Ordner des Systems verwenden</source>
        <translation>Utiliser le dossier temporaire du système</translation>
    </message>
    <message>
        <source>Anderen Ordner verwenden</source>
        <translation>Utiliser un autre dossier</translation>
    </message>
    <message>
        <source>Ordner...</source>
        <translation>Dossier...</translation>
    </message>
    <message>
        <source>Ordner:</source>
        <translation>Dossier :</translation>
    </message>
    <message>
        <source>Sonstiges</source>
        <translation>Divers</translation>
    </message>
    <message>
        <source>Projektauswahl-Fenster anzeigen</source>
        <translation>Afficher la fenêtre de choix du projet</translation>
    </message>
    <message>
        <source>Projektauswahl-Fenster beim Erstellen eines neuen Projekts anzeigen</source>
        <translation>Afficher la fenêtre de choix du projet lors de la création d&apos;un nouveau projet</translation>
    </message>
    <message>
        <source>Automatisch auf Updates prüfen</source>
        <translation>Rechercher automatiquement les mises à jour</translation>
    </message>
    <message>
        <source>Sprache:</source>
        <translation>Langue :</translation>
    </message>
    <message>
        <source>automatisch</source>
        <translation>automatique</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Français</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Zeige Hinweis, wenn:</source>
        <translation>Afficher un avertissement lorsque :</translation>
    </message>
    <message>
        <source>Das Projekt Polygon-Hotspots enthält</source>
        <translation>Le projet contient des hotspots polygonaux</translation>
    </message>
    <message>
        <source>Das Panorama die Maximalgröße für manche Bildformate überschreitet</source>
        <translation>Le panorama dépasse la taille maximale de certains formats d&apos;image</translation>
    </message>
    <message>
        <source>Die Viewpoint-Korrektur aktiviert wird</source>
        <translation>La correction du point de vue est activée</translation>
    </message>
    <message>
        <source>In den kontrollpunktgestützten Modus umgeschaltet wird</source>
        <translation>Passage au mode basé sur les points de contrôle</translation>
    </message>
    <message>
        <source>Einzelbilder-Import / Panorama-Export</source>
        <translation>Import des images / export du panorama</translation>
    </message>
    <message>
        <source>Bilder anhand EXIF-Daten automatisch drehen</source>
        <translation>Faire pivoter les images automatiquement selon les données EXIF</translation>
    </message>
    <message>
        <source>Orientierung der Bilder (Hoch-/Querformat) erkennen und verarbeiten</source>
        <translation>Détecter et traiter l&apos;orientation des images (portrait/paysage)</translation>
    </message>
    <message>
        <source>EXIF-Daten in Panorama übernehmen</source>
        <translation>Reprendre les données EXIF dans le panorama</translation>
    </message>
    <message>
        <source>Quellverzeichnis beim Speichern vorschlagen</source>
        <translation>Proposer le dossier source à l&apos;enregistrement</translation>
    </message>
    <message>
        <source>Namensvorschlag aus Einzelbild beim Speichern</source>
        <translation>Proposer un nom tiré de l&apos;image source à l&apos;enregistrement</translation>
    </message>
    <message>
        <source>Metadaten für Google+™/Google Maps™ Views hinzufügen</source>
        <translation>Ajouter des métadonnées pour Google+™/Google Maps™ Views</translation>
    </message>
    <message>
        <source>Fügt bei sphärischen (equirectanglar) Panoramen Metadaten für die Erkennung als Panorama in Google+/Google Maps Views hinzu.</source>
        <translation>Ajoute aux panoramas sphériques (équirectangulaires) des métadonnées pour leur reconnaissance comme panoramas dans Google+/Google Maps Views.</translation>
    </message>
    <message>
        <source>Mehrreihige Panoramen</source>
        <translation>Panoramas multi-rangées</translation>
    </message>
    <message>
        <source>Qualität der Bilderkennung:</source>
        <translation>Qualité de la détection :</translation>
    </message>
    <message>
        <source>Qualität und Aufwand bei der automatischen Bildausrichtung für mehrreihige Panoramen.</source>
        <translation>Qualité et effort de l&apos;alignement automatique des images pour les panoramas multi-rangées.</translation>
    </message>
    <message>
        <source>Kontrollpunkte automatisch optimieren</source>
        <translation>Optimiser automatiquement les points de contrôle</translation>
    </message>
    <message>
        <source>Schlechte Kontrollpunkte nach dem Ausrichten automatisch optimieren</source>
        <translation>Optimiser automatiquement les mauvais points de contrôle après l&apos;alignement</translation>
    </message>
    <message>
        <source>Aktion beim Optimieren für reguläre Objektive:</source>
        <translation>Optimisation pour les objectifs standard :</translation>
    </message>
    <message>
        <source>Schlechte Kontrollpunkte entfernen</source>
        <translation>Supprimer les mauvais points de contrôle</translation>
    </message>
    <message>
        <source>Neuverteilung + schlechte Kontrollpunkte entfernen</source>
        <translation>Redistribuer + supprimer les mauvais points de contrôle</translation>
    </message>
    <message>
        <source>Aktion beim Optimieren für Fischaugen-Objektive:</source>
        <translation>Optimisation pour les objectifs fisheye :</translation>
    </message>
    <message>
        <source>Automatisch starke Linsenentzerrung bei sehr kurzen Brennweiten (&lt;= 18mm)</source>
        <translation>Forte correction d&apos;objectif automatique pour les très courtes focales (&lt;= 18 mm)</translation>
    </message>
    <message>
        <source>Automatisch starke Linsenentzerrung bei sehr kurzen Brennweiten (&lt; 16mm)</source>
        <translation>Forte correction d&apos;objectif automatique pour les très courtes focales (&lt; 16 mm)</translation>
    </message>
    <message>
        <source>Überblend-Verfahren:</source>
        <translation>Méthode de fusion :</translation>
    </message>
    <message>
        <source>Adaptives Multiband-Blending (Anti-Ghost)</source>
        <translation>Fusion multibande adaptative (anti-fantôme)</translation>
    </message>
    <message>
        <source>Das Standardverfahren bietet ein hochwertiges und schnelles Überblenden, das adaptive Verfahren analysiert den Bildinhalt und vermeidet Fehler bei bewegten Objekten (Geisterbilder)</source>
        <translation>La méthode standard fusionne vite et avec une grande qualité ; la méthode adaptative analyse le contenu de l&apos;image et évite les défauts dus aux objets en mouvement (images fantômes)</translation>
    </message>
    <message>
        <source>Adaptives Multiband bei Panoramen bis</source>
        <translation>Multibande adaptative pour les panoramas jusqu&apos;à</translation>
    </message>
    <message>
        <source>Megapixel</source>
        <translation>mégapixels</translation>
    </message>
    <message>
        <source>Statisches Multiband-Blending (Standard)</source>
        <translation>Fusion multibande statique (standard)</translation>
    </message>
    <message>
        <source>Einreihige Panoramen</source>
        <translation>Panoramas à une rangée</translation>
    </message>
    <message>
        <source>Überlappungen der Einzelbilder</source>
        <translation>Recouvrements des images</translation>
    </message>
    <message>
        <source>Minimale Überlappung:</source>
        <translation>Recouvrement minimal :</translation>
    </message>
    <message>
        <source>20%</source>
        <translation>20%</translation>
    </message>
    <message>
        <source>Maximale Überlappung:</source>
        <translation>Recouvrement maximal :</translation>
    </message>
    <message>
        <source>Max. vertikaler Versatz:</source>
        <translation>Décalage vertical max. :</translation>
    </message>
    <message>
        <source>Detailanpassungen zwischen den Bildern</source>
        <translation>Ajustement des détails entre les images</translation>
    </message>
    <message>
        <source>Iterationstiefe:</source>
        <translation>Profondeur d&apos;itération :</translation>
    </message>
    <message>
        <source>Minimale Kachelgröße:</source>
        <translation>Taille minimale des tuiles :</translation>
    </message>
    <message>
        <source>Größe der Einzelbilder in Vorschau reduzieren auf:</source>
        <translation>Réduire la taille des images dans l&apos;aperçu à :</translation>
    </message>
    <message>
        <source>Belichtungskorrektur</source>
        <translation>Correction de l&apos;exposition</translation>
    </message>
    <message>
        <source>Belichtungskorrektur des Panoramas</source>
        <translation>Correction de l&apos;exposition du panorama</translation>
    </message>
    <message>
        <source>Gesamthelligkeit verbessern</source>
        <translation>Améliorer la luminosité globale</translation>
    </message>
    <message>
        <source>Belichtung der Einzelbilder angleichen</source>
        <translation>Harmoniser l&apos;exposition des images</translation>
    </message>
    <message>
        <source>Helligkeit der Einzelbilder einander angleichen</source>
        <translation>Harmoniser la luminosité des images entre elles</translation>
    </message>
    <message>
        <source>Weißabgleich der Einzelbilder angleichen</source>
        <translation>Harmoniser la balance des blancs des images</translation>
    </message>
    <message>
        <source>Farbtemperatur der Einzelbilder einander angleichen</source>
        <translation>Harmoniser la température de couleur des images entre elles</translation>
    </message>
    <message>
        <source>&quot;Exif-Brennweite verwenden&quot; voreinstellen</source>
        <translation>Présélectionner « Utiliser la focale EXIF »</translation>
    </message>
    <message>
        <source>Digitalkameras in Datenbank</source>
        <translation>Appareils numériques dans la base</translation>
    </message>
    <message>
        <source>Hinzufügen...</source>
        <translation>Ajouter...</translation>
    </message>
    <message>
        <source>Bearbeiten...</source>
        <translation>Modifier...</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Hinweis: Die Produkt- und Markennamen der Kameras sind eingetragene Warenzeichen Ihrer jeweiligen Eigentümer.</source>
        <translation>Remarque : les noms de produits et marques des appareils sont des marques déposées de leurs propriétaires respectifs.</translation>
    </message>
    <message>
        <source>Farbverwaltung aktiv (ICC-Farbprofile nutzen und übertragen)</source>
        <translation>Gestion des couleurs active (utiliser et transmettre les profils ICC)</translation>
    </message>
    <message>
        <source>Darstellung auf dem Bildschirm:</source>
        <translation>Affichage à l&apos;écran :</translation>
    </message>
    <message>
        <source>Keine Farbkorrektur</source>
        <translation>Sans correction des couleurs</translation>
    </message>
    <message>
        <source>Farbkorrigierte Darstellung</source>
        <translation>Affichage avec correction des couleurs</translation>
    </message>
    <message>
        <source>System-Bildschirmprofil:</source>
        <translation>Profil d&apos;écran du système :</translation>
    </message>
    <message>
        <source>keines (sRGB)</source>
        <translation>aucun (sRGB)</translation>
    </message>
    <message>
        <source>Einstellungen zurücksetzen?</source>
        <translation>Réinitialiser les paramètres ?</translation>
    </message>
    <message>
        <source>Alle Einstellungen auf Werkseinstellungen zurücksetzen?</source>
        <translation>Rétablir tous les paramètres d&apos;usine ?</translation>
    </message>
</context>
<context>
    <name>PrintPosterDialog</name>
    <message>
        <source>Druckvorschau</source>
        <translation>Aperçu avant impression</translation>
    </message>
    <message>
        <source>Bild</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Größe</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Breite:</source>
        <translation>Largeur :</translation>
    </message>
    <message>
        <source>Höhe:</source>
        <translation>Hauteur :</translation>
    </message>
    <message>
        <source>Bild 10% vergrößern</source>
        <translation>Agrandir l&apos;image de 10 %</translation>
    </message>
    <message>
        <source>+10 %</source>
        <translation>+10 %</translation>
    </message>
    <message>
        <source>Bild 10% verkleinern</source>
        <translation>Réduire l&apos;image de 10 %</translation>
    </message>
    <message>
        <source>-10 %</source>
        <translation>-10 %</translation>
    </message>
    <message>
        <source>Seitenbreite komplett ausfüllen</source>
        <translation>Remplir toute la largeur de la page</translation>
    </message>
    <message>
        <source>Auf Seitenbreite</source>
        <translation>Largeur de page</translation>
    </message>
    <message>
        <source>Seitenhöhe komplett ausfüllen</source>
        <translation>Remplir toute la hauteur de la page</translation>
    </message>
    <message>
        <source>Auf Seitenhöhe</source>
        <translation>Hauteur de page</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>Position :</translation>
    </message>
    <message>
        <source>Seitenzahl: 99 x 99 Seiten</source>
        <translation>Nombre de pages : 99 x 99 pages</translation>
    </message>
    <message>
        <source>0 Seite(n) ausgewählt</source>
        <translation>0 page(s) sélectionnée(s)</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Seitenränder</source>
        <translation>Marges</translation>
    </message>
    <message>
        <source>links:</source>
        <translation>gauche :</translation>
    </message>
    <message>
        <source>rechts:</source>
        <translation>droite :</translation>
    </message>
    <message>
        <source>oben:</source>
        <translation>haut :</translation>
    </message>
    <message>
        <source>unten:</source>
        <translation>bas :</translation>
    </message>
    <message>
        <source>Markierungen</source>
        <translation>Repères</translation>
    </message>
    <message>
        <source>Schnittmarken</source>
        <translation>Traits de coupe</translation>
    </message>
    <message>
        <source>Kleberänder</source>
        <translation>Bords de collage</translation>
    </message>
    <message>
        <source>Überfüllung</source>
        <translation>Fond perdu</translation>
    </message>
    <message>
        <source>links und oben:</source>
        <translation>gauche et haut :</translation>
    </message>
    <message>
        <source>Mit überlappenden Bereichen an den Klebestellen drucken, um weiße Ränder nach Schneiden und Kleben zu vermeiden.</source>
        <translation>Imprimer avec des zones de recouvrement aux collages pour éviter les bords blancs après découpe et collage.</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>Einrichten...</source>
        <translation>Configurer...</translation>
    </message>
    <message>
        <source>Ganzes Poster anzeigen</source>
        <translation>Afficher tout le poster</translation>
    </message>
    <message>
        <source>zoomIn</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>Ansicht vergrößern</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>zoomOut</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>Ansicht verkleinern</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Alle Seiten zum Drucken auswählen</source>
        <translation>Sélectionner toutes les pages à imprimer</translation>
    </message>
    <message>
        <source>Auswahl aufheben</source>
        <translation>Désélectionner</translation>
    </message>
    <message>
        <source>Diese Seite drucken</source>
        <translation>Imprimer cette page</translation>
    </message>
    <message>
        <source>Millimeter</source>
        <translation>Millimètres</translation>
    </message>
    <message>
        <source>Zoll</source>
        <translation>Pouces</translation>
    </message>
</context>
<context>
    <name>ProgressDialog</name>
    <message>
        <source>Fortschritt...</source>
        <translation>Progression...</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>ProjectTypeDialog</name>
    <message>
        <source>Neues Projekt - Aufgabe auswählen</source>
        <translation>Nouveau projet - choisir une tâche</translation>
    </message>
    <message>
        <source>Einreihiges Panorama erstellen</source>
        <translation>Créer un panorama à une rangée</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>Dokument zusammenfügen</source>
        <translation>Assembler un document</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>Panoramabild importieren</source>
        <translation>Importer une image panoramique</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>Projekt laden</source>
        <translation>Charger un projet</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>Dieses Fenster nicht mehr anzeigen</source>
        <translation>Ne plus afficher cette fenêtre</translation>
    </message>
</context>
<context>
    <name>QMainWindow</name>
    <message>
        <source>Ansicht:</source>
        <translation>Affichage :</translation>
    </message>
    <message>
        <source>Größe Miniaturbilder:</source>
        <translation>Taille des miniatures :</translation>
    </message>
    <message>
        <source>&amp;%1 %2</source>
        <translation>&amp;%1 %2</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>Neues Panorama </source>
        <translation>Nouveau panorama </translation>
    </message>
    <message>
        <source>Zentrel Handbuch.pdf</source>
        <translation>Zentrel Manuel.pdf</translation>
    </message>
    <message>
        <source>ZentrelViewer/Dokumentation.pdf</source>
        <translation>ZentrelViewer/Documentation du visualiseur.pdf</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Im Finder zeigen</source>
        <translation>Afficher dans le gestionnaire de fichiers</translation>
    </message>
    <message>
        <source>Ausrichten</source>
        <translation>Aligner</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Aufgabe:</source>
        <translation>Tâche :</translation>
    </message>
    <message>
        <source>Panorama erstellen</source>
        <translation>Créer un panorama</translation>
    </message>
    <message>
        <source>Dokument zusammenfügen</source>
        <translation>Assembler un document</translation>
    </message>
    <message>
        <source>Ansicht:</source>
        <translation>Affichage :</translation>
    </message>
    <message>
        <source>Ansicht</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Diesen Hinweis nicht mehr anzeigen</source>
        <translation>Ne plus afficher ce message</translation>
    </message>
    <message>
        <source>Bilder ausrichten</source>
        <translation>Aligner les images</translation>
    </message>
    <message>
        <source>Panorama speichern</source>
        <translation>Enregistrer le panorama</translation>
    </message>
    <message>
        <source>keines (sRGB)</source>
        <translation>aucun (sRGB)</translation>
    </message>
    <message>
        <source>Zylindrisch</source>
        <translation>Cylindrique</translation>
    </message>
    <message>
        <source>Sphärisch</source>
        <translation>Sphérique</translation>
    </message>
    <message>
        <source>Die folgenden Eingaben sind für die korrekte Darstellung als HTML5-Panorama nötig.
Wenn das Panorama nur als Bild oder für den Druck weiterverarbeitet werden soll, sind diese Daten nicht von Bedeutung.</source>
        <translation>Les données suivantes sont nécessaires à l&apos;affichage correct en panorama HTML5.
Si le panorama n&apos;est traité que comme image ou pour l&apos;impression, elles n&apos;ont pas d&apos;importance.</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Die Einstellungsdatei %1 ist mit %2 MB zu groß und wurde nicht gelesen. Zentrel startet mit den Standardeinstellungen.</source>
        <translation>Le fichier de préférences %1 est trop volumineux (%2 Mo) et n’a pas été lu. Zentrel démarre avec les réglages par défaut.</translation>
    </message>
    <message>
        <source>Die Einstellungsdatei %1 ist mit %2 MB zu groß und wurde nicht gelesen; sie liegt nun unter %3. Zentrel startet mit den Standardeinstellungen.</source>
        <translation>Le fichier de préférences %1 est trop volumineux (%2 Mo) et n’a pas été lu ; il a été déplacé vers %3. Zentrel démarre avec les réglages par défaut.</translation>
    </message>
    <message>
        <source>Der temporäre Ordner %1 kann nicht angelegt werden.</source>
        <translation>Le dossier temporaire %1 ne peut pas être créé.</translation>
    </message>
    <message>
        <source>Bilder in Ebenen speichern...</source>
        <translation>Enregistrer les images en calques...</translation>
    </message>
    <message>
        <source>Bilder in nummerierter Folge von TIFFs speichern...</source>
        <translation>Enregistrer les images en série numérotée de TIFF...</translation>
    </message>
    <message>
        <source>Bilder in einem Multipage-TIFF speichern...</source>
        <translation>Enregistrer les images dans un TIFF multipage...</translation>
    </message>
    <message>
        <source>Adobe Photoshop (*.psd)|*.psd</source>
        <translation>Adobe Photoshop (*.psd)|*.psd</translation>
    </message>
    <message>
        <source>Multiple TIFFs (*.tif;*.tiff)|*.tif;*.tiff</source>
        <translation>TIFF multiples (*.tif;*.tiff)|*.tif;*.tiff</translation>
    </message>
    <message>
        <source>Multipage-TIFF (*.tif;*.tiff)|*.tif;*.tiff</source>
        <translation>TIFF multipage (*.tif;*.tiff)|*.tif;*.tiff</translation>
    </message>
    <message>
        <source>Ein im Panorama enthaltenes Bild wurde nicht mehr an seinem ursprünglichen Speicherort gefunden: %1
Sollen die Bilder in einem anderen Verzeichnis gesucht werden?</source>
        <translation>Une image du panorama est introuvable à son emplacement d&apos;origine : %1
Faut-il rechercher les images dans un autre dossier ?</translation>
    </message>
    <message>
        <source>Ordner auswählen:</source>
        <translation>Choisir un dossier :</translation>
    </message>
    <message>
        <source>Eine Reihe von Teilbildern eines Dokuments zusammenfügen</source>
        <translation>Assembler une rangée d&apos;images partielles d&apos;un document</translation>
    </message>
    <message>
        <source>(Teil-)Panorama ausrichten</source>
        <translation>Aligner le panorama (partiel)</translation>
    </message>
    <message>
        <source>Bilder eines einreihigen (Teil-)Panoramas ausrichten</source>
        <translation>Aligner les images d&apos;un panorama (partiel) à une rangée</translation>
    </message>
    <message>
        <source>2. Schritt: Einzelbilder anordnen, drehen, vorbereiten...</source>
        <translation>Étape 2 : organiser, pivoter et préparer les images...</translation>
    </message>
    <message>
        <source>Einzelbilder bearbeiten</source>
        <translation>Modifier les images</translation>
    </message>
    <message>
        <source>3. Schritt: Angaben über die Kamera, die Brennweite und den Horizont in den Bildern vorgeben</source>
        <translation>Étape 3 : indiquer l&apos;appareil, la focale et l&apos;horizon des images</translation>
    </message>
    <message>
        <source>Kamerabrennweite und Horizont vorgeben</source>
        <translation>Indiquer la focale et l&apos;horizon</translation>
    </message>
    <message>
        <source>Skalieren</source>
        <translation>Redimensionner</translation>
    </message>
    <message>
        <source>Achtung</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Beim Zurücksetzen auf Einzelbilder gehen alle Berechnungen am Panorama verloren! Fortfahren?</source>
        <translation>Le retour aux images sources supprime tous les calculs du panorama ! Continuer ?</translation>
    </message>
    <message>
        <source>4. Schritt: Bilder ausrichten und angleichen</source>
        <translation>Étape 4 : aligner et harmoniser les images</translation>
    </message>
    <message>
        <source>Bestehende Panoramabilder importieren oder Einzelbilder exportieren</source>
        <translation>Importer des images panoramiques existantes ou exporter les images sources</translation>
    </message>
    <message>
        <source>Hinweis</source>
        <translation>Remarque</translation>
    </message>
    <message>
        <source>Diese Funktion ist in dieser Version nicht verfügbar.</source>
        <translation>Cette fonction n&apos;est pas disponible dans cette version.</translation>
    </message>
    <message>
        <source>%d Bild ersetzen...</source>
        <translation>Remplacer %d image...</translation>
    </message>
    <message>
        <source>%d Bilder ersetzen...</source>
        <translation>Remplacer %d images...</translation>
    </message>
    <message>
        <source>Mindestens eine Datei konnte nicht als Bild geladen werden.</source>
        <translation>Au moins un fichier n&apos;a pas pu être chargé comme image.</translation>
    </message>
    <message>
        <source>Mindestens ein zu ersetzendes Bild hat eine vom neuen Bild abweichende Größe.</source>
        <translation>Au moins une image à remplacer n&apos;a pas la même taille que la nouvelle image.</translation>
    </message>
    <message>
        <source>Fehler!</source>
        <translation>Erreur !</translation>
    </message>
    <message>
        <source>Fehler beim Speichern! Datenträger voll oder schreibgeschützt!</source>
        <translation>Erreur lors de l&apos;enregistrement ! Disque plein ou protégé en écriture !</translation>
    </message>
    <message>
        <source>Fehler beim Speichern! Bild wurde nicht gespeichert.</source>
        <translation>Erreur lors de l&apos;enregistrement ! L&apos;image n&apos;a pas été enregistrée.</translation>
    </message>
    <message>
        <source>Bilder exportieren</source>
        <translation>Exporter les images</translation>
    </message>
    <message>
        <source>Die Größe der Datei überschreitet möglicherweise die Maximalgröße von 2 GB für herkömmliche PSD-Dateien!
Geben Sie als Alternative dieses Panorama als Folge von TIFF-Dateien aus.</source>
        <translation>Le fichier risque de dépasser la taille maximale de 2 Go des fichiers PSD classiques !
En alternative, exportez ce panorama en série de fichiers TIFF.</translation>
    </message>
    <message>
        <source>Die Größe der Datei überschreitet möglicherweise die Maximalgröße von 2 GB für herkömmliche TIFF-Dateien!
Geben Sie als Alternative dieses Panorama als Folge von TIFF-Dateien aus.</source>
        <translation>Le fichier risque de dépasser la taille maximale de 2 Go des fichiers TIFF classiques !
En alternative, exportez ce panorama en série de fichiers TIFF.</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Filter anwenden</source>
        <translation>Appliquer un filtre</translation>
    </message>
    <message>
        <source>Panoramabild importieren...</source>
        <translation>Importer une image panoramique...</translation>
    </message>
    <message>
        <source>Datei %ls nicht gefunden!</source>
        <translation>Fichier %ls introuvable !</translation>
    </message>
    <message>
        <source>Kein gültiges Panorama-Projekt!</source>
        <translation>Projet panoramique non valide !</translation>
    </message>
    <message>
        <source>Fehlerhaftes Panorama-Projekt!</source>
        <translation>Projet panoramique défectueux !</translation>
    </message>
    <message>
        <source>Die Größe eines oder mehrerer Einzelbilder stimmt nicht mehr mit der ursprünglichen Größe überein!</source>
        <translation>La taille d&apos;une ou plusieurs images ne correspond plus à la taille d&apos;origine !</translation>
    </message>
    <message>
        <source>Das Projekt wurde nicht vollständig geladen und bleibt ohne Dateinamen.</source>
        <translation>Le projet n&apos;a pas été entièrement chargé et reste sans nom de fichier.</translation>
    </message>
    <message>
        <source>Projekt speichern...</source>
        <translation>Enregistrer le projet...</translation>
    </message>
    <message>
        <source>Panorama Projekt (*.dud);;Alle Dateien (*.*)</source>
        <translation>Projet panoramique (*.dud);;Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>Bilder importieren...</source>
        <translation>Importer des images...</translation>
    </message>
    <message>
        <source>Panorama-Projekt öffnen...</source>
        <translation>Ouvrir un projet panoramique...</translation>
    </message>
    <message>
        <source>Panorama Projekt (*.dud)|*.dud|Alle Dateien (*.*)|*.*</source>
        <translation>Projet panoramique (*.dud)|*.dud|Tous les fichiers (*.*)|*.*</translation>
    </message>
    <message>
        <source>Alle Dateien (*.*)|*.*</source>
        <translation>Tous les fichiers (*.*)|*.*</translation>
    </message>
    <message>
        <source>Die Bilder wurden offenbar mit unterschiedlicher Brennweite aufgenommen.
Zentrel erwartet, dass alle Bilder mit gleicher Brennweite aufgenommen wurden,
ansonsten kann es zu Problemen beim Zusammenfügen kommen.
Fortfahren?</source>
        <translation>Les images semblent avoir été prises avec des focales différentes.
Zentrel suppose que toutes les images ont été prises avec la même focale,
sinon l&apos;assemblage peut poser problème.
Continuer ?</translation>
    </message>
    <message>
        <source>Das Panoramabild überschreitet die Maximalgröße für einige Bildformate!
Daher stehen nicht alle Formate für die Ausgabe zur Verfügung.</source>
        <translation>L&apos;image panoramique dépasse la taille maximale de certains formats d&apos;image !
Tous les formats ne sont donc pas disponibles pour la sortie.</translation>
    </message>
    <message>
        <source>Nicht ausreichend Speicher im System verfügbar!
Versuchen Sie das Panorama mit verkleinerten Ausgangsbildern neu zu erzeugen!</source>
        <translation>Mémoire système insuffisante !
Essayez de recréer le panorama à partir d&apos;images sources réduites !</translation>
    </message>
    <message>
        <source>Brennweiten-Äquivalent</source>
        <translation>Équivalent de focale</translation>
    </message>
    <message>
        <source>Brennweiten-Verlängerungsfaktor</source>
        <translation>Coefficient multiplicateur</translation>
    </message>
    <message>
        <source>35mm-Brennweite aus Exif-Daten</source>
        <translation>Focale 35 mm des données EXIF</translation>
    </message>
    <message>
        <source>Mit der EXIF-Kennung im Bild kann die verwendete Kamera erkannt werden. Mittels der Brennweiteninformation kann die Qualität und Geschwindigkeit bei der Berechnung eines Panoramas verbessert werden.
Information über die tatsächliche Brennweite und dem 35mm Kleinbild-Äquivalent bzw. dem Brennweitenverlängerungsfaktor können Sie meist dem Handbuch zur Kamera entnehmen.</source>
        <translation>L&apos;identification EXIF de l&apos;image permet de reconnaître l&apos;appareil utilisé. L&apos;information de focale améliore la qualité et la vitesse du calcul d&apos;un panorama.
La focale réelle et son équivalent 35 mm ou le coefficient multiplicateur figurent généralement dans le manuel de l&apos;appareil.</translation>
    </message>
    <message>
        <source>Das Feld für die Herstellerbezeichnung darf nicht leer sein!</source>
        <translation>Le champ du fabricant ne doit pas être vide !</translation>
    </message>
    <message>
        <source>Das Feld für die Modellbezeichnung darf nicht leer sein!</source>
        <translation>Le champ du modèle ne doit pas être vide !</translation>
    </message>
    <message>
        <source>Für das Brennweitenäquivalent der Kamera sind nur Werte zwischen 10 mm und 2000 mm erlaubt!</source>
        <translation>Seules les valeurs entre 10 mm et 2000 mm sont autorisées pour l&apos;équivalent de focale de l&apos;appareil !</translation>
    </message>
    <message>
        <source>Für die Brennweite der Digitalkamera sind nur Werte zwischen 1 mm und 500 mm erlaubt!</source>
        <translation>Seules les valeurs entre 1 mm et 500 mm sont autorisées pour la focale de l&apos;appareil numérique !</translation>
    </message>
    <message>
        <source>Die Felder für die EXIF-Kennung dürfen nicht leer sein!</source>
        <translation>Les champs d&apos;identification EXIF ne doivent pas être vides !</translation>
    </message>
    <message>
        <source>Möchten Sie &quot;%ls&quot; wirklich löschen?</source>
        <translation>Voulez-vous vraiment supprimer « %ls » ?</translation>
    </message>
    <message>
        <source>Löschen?</source>
        <translation>Supprimer ?</translation>
    </message>
    <message>
        <source>Ändern oder Laden/Speichern Sie Brennweite, Objektiv- und Vignettierungsparameter.&lt;br/&gt;&lt;b&gt;Vorsicht&lt;/b&gt;: Deaktivieren der Automatischen Ermittlung der Parameter verhindert, dass diese Parameter optimiert werden können.</source>
        <translation>Modifiez ou chargez/enregistrez la focale et les paramètres d&apos;objectif et de vignetage.&lt;br/&gt;&lt;b&gt;Attention&lt;/b&gt; : désactiver la détermination automatique empêche l&apos;optimisation de ces paramètres.</translation>
    </message>
    <message>
        <source>Die Richtung muss eine Gradzahl zwischen 0 und 360 sein.</source>
        <translation>La direction doit être un nombre de degrés entre 0 et 360.</translation>
    </message>
    <message>
        <source>Die Höhe muss eine Zahl in Metern sein.</source>
        <translation>L&apos;altitude doit être un nombre en mètres.</translation>
    </message>
    <message>
        <source>Kein gültiger Wert für Längen-/Breitengrad.</source>
        <translation>Valeur de longitude/latitude non valide.</translation>
    </message>
    <message>
        <source>Zentrel Maske (*.png)</source>
        <translation>Masque Zentrel (*.png)</translation>
    </message>
    <message>
        <source>Adaptives Multiband-Blending (Anti-Ghost)</source>
        <translation>Fusion multibande adaptative (anti-fantôme)</translation>
    </message>
    <message>
        <source>Statisches Multiband-Blending (Standard)</source>
        <translation>Fusion multibande statique (standard)</translation>
    </message>
    <message>
        <source>Niedrig (schnell)</source>
        <translation>Basse (rapide)</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normale</translation>
    </message>
    <message>
        <source>Hoch</source>
        <translation>Haute</translation>
    </message>
    <message>
        <source>Höchste (langsam)</source>
        <translation>Maximale (lente)</translation>
    </message>
    <message>
        <source>%1 Megapixel</source>
        <translation>%1 mégapixels</translation>
    </message>
    <message>
        <source>unbeschränkt</source>
        <translation>illimitée</translation>
    </message>
    <message>
        <source>automatisch</source>
        <translation>automatique</translation>
    </message>
    <message>
        <source>Wechsel auf den eingestellten temporären Ordner fehlgeschlagen</source>
        <translation>Le passage au dossier temporaire choisi a échoué</translation>
    </message>
    <message>
        <source>Die geänderte Sprach-Einstellung wird erst beim nächsten Neustart der Anwendung angewandt.</source>
        <translation>Le changement de langue prendra effet au prochain démarrage de l&apos;application.</translation>
    </message>
    <message>
        <source>Ordner: %ls
%d MB auf zugehörigem Laufwerk verfügbar.</source>
        <translation>Dossier : %ls
%d Mo disponibles sur le disque correspondant.</translation>
    </message>
    <message>
        <source>Fehler!
Im Ordner %ls
kann kein temporäres Verzeichnis erzeugt werden!</source>
        <translation>Erreur !
Impossible de créer un dossier temporaire
dans le dossier %ls !</translation>
    </message>
    <message>
        <source>Eine Kamera mit dieser EXIF-Kennung ist bereits eingetragen! Daten ersetzen?</source>
        <translation>Un appareil avec cette identification EXIF existe déjà ! Remplacer ses données ?</translation>
    </message>
    <message>
        <source>Kamera wirklich aus der Liste entfernen?</source>
        <translation>Vraiment retirer l&apos;appareil de la liste ?</translation>
    </message>
    <message>
        <source>Die Kameradatenbank konnte nicht gespeichert werden.</source>
        <translation>La base de données des appareils n&apos;a pas pu être enregistrée.</translation>
    </message>
    <message>
        <source>Status: %ls</source>
        <translation>État : %ls</translation>
    </message>
    <message>
        <source>Bei Abbruch werden die Einzelbilder wiederhergestellt.
Alle Berechnungen am Panorama gehen verloren!
Wirklich abbrechen?</source>
        <translation>En cas d&apos;annulation, les images sources sont restaurées.
Tous les calculs du panorama seront perdus !
Vraiment annuler ?</translation>
    </message>
    <message>
        <source>Vorgang wird abgebrochen</source>
        <translation>Annulation en cours</translation>
    </message>
    <message>
        <source>Fügt Bilder zu einem klassischen, einreihigen Teil- oder 360°-Rundum-Panorama zusammen.</source>
        <translation>Assemble des images en un panorama classique à une rangée, partiel ou à 360°.</translation>
    </message>
    <message>
        <source>Eine Reihe von Teilbildern eines Dokuments zusammenfügen. Dient z.B. dem Zusammenfügen von gescannten Kartenteilen.</source>
        <translation>Assembler une rangée d&apos;images partielles d&apos;un document. Sert p. ex. à assembler des parties de carte numérisées.</translation>
    </message>
    <message>
        <source>Ein bestehendes Panoramabild importieren - zur weiteren Bearbeitung oder zur Ausgabe z.B. als interaktives Panorama.</source>
        <translation>Importer une image panoramique existante - pour la retoucher ou l&apos;exporter, p. ex. en panorama interactif.</translation>
    </message>
    <message>
        <source>Ein bestehendes Zentrel-Projekt öffnen und bearbeiten oder ausgeben.</source>
        <translation>Ouvrir un projet Zentrel existant pour le modifier ou l&apos;exporter.</translation>
    </message>
    <message>
        <source>Prüfung auf eine neue Version fehlgeschlagen! Webseite konnte nicht erreicht werden.</source>
        <translation>La recherche d&apos;une nouvelle version a échoué ! Le site web n&apos;a pas pu être joint.</translation>
    </message>
    <message>
        <source>Prüfung auf eine neue Version fehlgeschlagen!</source>
        <translation>La recherche d&apos;une nouvelle version a échoué !</translation>
    </message>
    <message>
        <source>Ihre Version von Zentrel ist auf dem neuesten Stand!</source>
        <translation>Votre version de Zentrel est à jour !</translation>
    </message>
    <message>
        <source>Eine neue Version Zentrel %1 ist verfügbar</source>
        <translation>Une nouvelle version Zentrel %1 est disponible</translation>
    </message>
    <message>
        <source>Ein Update auf Zentrel %1 ist verfügbar</source>
        <translation>Une mise à jour vers Zentrel %1 est disponible</translation>
    </message>
    <message>
        <source>Neue Version %1 verfügbar (installiert ist %2)</source>
        <translation>Nouvelle version %1 disponible (installée : %2)</translation>
    </message>
    <message>
        <source>Mit der Maus können Sie eine Überlappung markieren und die Lage korrigieren.</source>
        <translation>Sélectionnez un recouvrement à la souris et corrigez sa position.</translation>
    </message>
    <message>
        <source>Ziehen Sie mit der Maus an den Rändern der Überlappungen, um den Überblendbereich zu ändern.</source>
        <translation>Faites glisser les bords des recouvrements à la souris pour modifier la zone de fusion.</translation>
    </message>
    <message>
        <source>Sie können mit der Maus einzelne Bilder markieren und im Einstellfenster deren Helligkeit korrigieren.</source>
        <translation>Sélectionnez des images à la souris et corrigez leur luminosité dans la fenêtre de réglage.</translation>
    </message>
    <message>
        <source>Sie können an den Kanten die Größe des auszuschneidenden Bereichs ändern bzw. die Mitte verschieben.</source>
        <translation>Faites glisser les bords pour modifier la zone à recadrer, ou déplacez son centre.</translation>
    </message>
    <message>
        <source>Sie können an den Kanten die Größe des auszuschneidenden Bereichs ändern und ihn an den Ecken drehen.</source>
        <translation>Faites glisser les bords pour modifier la zone à recadrer, et les coins pour la faire pivoter.</translation>
    </message>
    <message>
        <source>Mit der Maus können Sie einzelne Kachelpaare anwählen und gegeneinander verschieben. Strg-Taste für Mehrfachselektion.</source>
        <translation>Sélectionnez des paires de tuiles à la souris et décalez-les l&apos;une par rapport à l&apos;autre. Touche Ctrl pour une sélection multiple.</translation>
    </message>
    <message>
        <source>Markieren Sie den Horizont. Schätzen Sie die Lage, falls Gebäude oder Berge den Horizont verdecken.</source>
        <translation>Marquez l&apos;horizon. Estimez sa position si des bâtiments ou des montagnes le cachent.</translation>
    </message>
    <message>
        <source>Bearbeitung des Freiform-Hotspots kann mit einem Doppelklick beendet werden.</source>
        <translation>Double-cliquez pour terminer la modification du hotspot à main levée.</translation>
    </message>
    <message>
        <source>Mehrere Bilder durch linke Maustaste + Umschalt- oder Strg-Taste markieren</source>
        <translation>Sélectionnez plusieurs images avec le bouton gauche + touche Maj ou Ctrl</translation>
    </message>
    <message>
        <source>Änderungen am Projekt %ls speichern?</source>
        <translation>Enregistrer les modifications du projet %ls ?</translation>
    </message>
    <message>
        <source>Warnung</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>%ls - %d Einzelbilder &lt;%ls&gt;</source>
        <translation>%ls - %d images &lt;%ls&gt;</translation>
    </message>
    <message>
        <source>%ls [%dx%d Pixel] (Vorschau) &lt;%ls&gt;</source>
        <translation>%ls [%dx%d pixels] (aperçu) &lt;%ls&gt;</translation>
    </message>
    <message>
        <source>%ls [%dx%d Pixel] &lt;%ls&gt;</source>
        <translation>%ls [%dx%d pixels] &lt;%ls&gt;</translation>
    </message>
    <message>
        <source>Einzelbilder</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>3D-Ansicht</source>
        <translation>Vue 3D</translation>
    </message>
    <message>
        <source>2D-Ansicht</source>
        <translation>Vue 2D</translation>
    </message>
    <message>
        <source>Bild(er) drehen</source>
        <translation>Faire pivoter l&apos;image (les images)</translation>
    </message>
    <message>
        <source>Doppelklick auf ein Bild oder eine Bildverknüpfung zum Öffnen des Kontrollpunkt-Editors</source>
        <translation>Double-cliquez sur une image ou un lien d&apos;images pour ouvrir l&apos;éditeur de points de contrôle</translation>
    </message>
    <message>
        <source>Fügen Sie ein nicht zugeordnetes Bild mittels Drag&amp;Drop hinzu</source>
        <translation>Ajoutez une image non attribuée par glisser-déposer</translation>
    </message>
    <message>
        <source>Sie können an den Kanten die Größe des auszuschneidenden Bereichs ändern.</source>
        <translation>Faites glisser les bords pour modifier la zone à recadrer.</translation>
    </message>
    <message>
        <source>Horizont</source>
        <translation>Horizon</translation>
    </message>
    <message>
        <source>pan: -, tilt: -</source>
        <translation>pan : -, tilt : -</translation>
    </message>
    <message>
        <source>pan: %.2f°, tilt: %.2f°</source>
        <translation>pan : %.2f°, tilt : %.2f°</translation>
    </message>
    <message>
        <source>Auf Laufwerk %ls: ist möglicherweise nicht ausreichend Speicherplatz zum Zwischenspeichern von Panoramadaten verfügbar.
Es werden ungefähr %d MB benötigt, %d MB stehen zur Verfügung.
Möchten Sie ein temporäres Verzeichnis auf einem anderen Laufwerk zum Zwischenspeichern von Daten einstellen?</source>
        <translation>Le disque %ls: ne dispose peut-être pas d&apos;assez d&apos;espace pour les données temporaires du panorama.
Environ %d Mo sont nécessaires, %d Mo sont disponibles.
Voulez-vous choisir un dossier temporaire sur un autre disque ?</translation>
    </message>
    <message>
        <source>Unzureichender Speicherplatz</source>
        <translation>Espace disque insuffisant</translation>
    </message>
    <message>
        <source>Panorama bearbeiten und fertigstellen</source>
        <translation>Modifier et finaliser le panorama</translation>
    </message>
    <message>
        <source>Panorama nachbearbeiten und ausgeben</source>
        <translation>Retoucher et exporter le panorama</translation>
    </message>
    <message>
        <source>Das Panorama kann nun mit &apos;Speichern&apos; in verschiedenen Formaten ausgegeben oder ausgedruckt werden.

Sie können das Panoramabild noch mit &apos;Optimieren&apos; und &apos;Skalieren&apos; nachbearbeiten oder es mittels &apos;Hotspots&apos; zum Teil einer virtuellen Tour machen.

Ebenso können Sie mit &apos;Bearbeiten&apos; oder &apos;Berechnen/Zuschneiden&apos; nochmal zurückgehen und Korrekturen am Panorama vornehmen</source>
        <translation>Le panorama peut maintenant être exporté dans différents formats ou imprimé avec « Enregistrer ».

Vous pouvez encore retoucher l&apos;image panoramique avec « Optimiser » et « Redimensionner », ou l&apos;intégrer à une visite virtuelle avec « Hotspots ».

Vous pouvez aussi revenir en arrière avec « Modifier » ou « Calculer/Recadrer » pour corriger le panorama</translation>
    </message>
    <message>
        <source>Mit &apos;Importieren...&apos; können die Teilbilder des Dokuments geladen werden.

Ordnen Sie die Bilder dann zunächst in der korrekten Reihenfolge an und drehen Sie die Bilder ggf. in die passende Lage.

Fahren Sie dann mit dem &apos;Ausrichten&apos; der Bilder fort.</source>
        <translation>Chargez les images partielles du document avec « Importer... ».

Placez d&apos;abord les images dans le bon ordre et faites-les pivoter si nécessaire.

Continuez ensuite avec « Aligner ».</translation>
    </message>
    <message>
        <source>Die Darstellung zeigt nun eine Vorschau des Dokuments.

Sie können Korrekturen mit den Funktionen unter &apos;Bearbeiten&apos; vornehmen oder das Zusammenfügen mittels &apos;Berechnen/Zuschneiden&apos; abschließen.</source>
        <translation>L&apos;affichage montre maintenant un aperçu du document.

Vous pouvez apporter des corrections avec les fonctions de « Modifier » ou terminer l&apos;assemblage avec « Calculer/Recadrer ».</translation>
    </message>
    <message>
        <source>Mit &apos;Importieren...&apos; können die Einzelbilder für das Panorama geladen werden.

Ordnen Sie die Bilder dann zunächst in der korrekten Reihenfolge an und drehen Sie die Bilder ggf. in die passende Lage.

Fahren Sie dann mit dem Einstellen der &apos;Vorgaben&apos; oder &apos;Ausrichten&apos; zum Panorama fort.</source>
        <translation>Chargez les images du panorama avec « Importer... ».

Placez d&apos;abord les images dans le bon ordre et faites-les pivoter si nécessaire.

Continuez ensuite avec les « Préréglages » ou « Aligner » pour créer le panorama.</translation>
    </message>
    <message>
        <source>Die Darstellung zeigt nun eine Vorschau des Panoramas.

Sie können Korrekturen am Panorama mit den Funktionen unter &apos;Bearbeiten&apos; vornehmen oder das Panorama mittels &apos;Berechnen/Zuschneiden&apos; fertigstellen.</source>
        <translation>L&apos;affichage montre maintenant un aperçu du panorama.

Vous pouvez corriger le panorama avec les fonctions de « Modifier » ou le finaliser avec « Calculer/Recadrer ».</translation>
    </message>
    <message>
        <source>Die Darstellung zeigt eine verkleinerte Vorschau und noch nicht die endgültige Qualität des Panoramas. Diese wird erst mit &apos;Berechnen/Zuschneiden&apos; erreicht.</source>
        <translation>L&apos;affichage montre un aperçu réduit, pas encore la qualité finale du panorama. Celle-ci n&apos;est atteinte qu&apos;avec « Calculer/Recadrer ».</translation>
    </message>
    <message>
        <source>Kurve laden...</source>
        <translation>Charger une courbe...</translation>
    </message>
    <message>
        <source>Tonkurve (*.pcv)</source>
        <translation>Courbe de tonalité (*.pcv)</translation>
    </message>
    <message>
        <source>Fehler beim Öffnen von &apos;%1&apos;</source>
        <translation>Erreur à l&apos;ouverture de « %1 »</translation>
    </message>
    <message>
        <source>Kurve speichern...</source>
        <translation>Enregistrer la courbe...</translation>
    </message>
    <message>
        <source>Fehler beim Speichern von &apos;%1&apos;</source>
        <translation>Erreur à l&apos;enregistrement de « %1 »</translation>
    </message>
    <message>
        <source>Norden</source>
        <translation>Nord</translation>
    </message>
    <message>
        <source>Nordost</source>
        <translation>Nord-est</translation>
    </message>
    <message>
        <source>Osten</source>
        <translation>Est</translation>
    </message>
    <message>
        <source>Südost</source>
        <translation>Sud-est</translation>
    </message>
    <message>
        <source>Süden</source>
        <translation>Sud</translation>
    </message>
    <message>
        <source>Südwest</source>
        <translation>Sud-ouest</translation>
    </message>
    <message>
        <source>Westen</source>
        <translation>Ouest</translation>
    </message>
    <message>
        <source>Nordwest</source>
        <translation>Nord-ouest</translation>
    </message>
    <message>
        <source>Ansicht: 1:%d</source>
        <translation>Affichage : 1:%d</translation>
    </message>
    <message>
        <source>Ansicht: %d:1</source>
        <translation>Affichage : %d:1</translation>
    </message>
    <message>
        <source>Fehler beim Drucken</source>
        <translation>Erreur d&apos;impression</translation>
    </message>
    <message>
        <source>Es ist keine Seite zum Drucken ausgewählt!</source>
        <translation>Aucune page n&apos;est sélectionnée pour l&apos;impression !</translation>
    </message>
    <message>
        <source>Panorama-Bild</source>
        <translation>Image panoramique</translation>
    </message>
    <message>
        <source>Drucken...</source>
        <translation>Imprimer...</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>Einrichten...</source>
        <translation>Configurer...</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Seitenzahl: %d x %d Seiten</source>
        <translation>Nombre de pages : %d x %d pages</translation>
    </message>
    <message>
        <source>%d Seite(n) ausgewählt</source>
        <translation>%d page(s) sélectionnée(s)</translation>
    </message>
    <message>
        <source>Ausgangsgröße: %d x %d Pixel</source>
        <translation>Taille source : %d x %d pixels</translation>
    </message>
    <message>
        <source>Ergebnis: %d x %d Pixel</source>
        <translation>Résultat : %d x %d pixels</translation>
    </message>
    <message>
        <source>Qualität der Bildauflösung für
diese Ausschnittsgröße: %ls</source>
        <translation>Qualité de résolution de l&apos;image pour
cette taille de cadrage : %ls</translation>
    </message>
    <message>
        <source>Vert. Bildwinkel (VFOV): %.2f</source>
        <translation>Champ de vision vert. (VFOV) : %.2f</translation>
    </message>
    <message>
        <source>Ergebnis</source>
        <translation>Résultat</translation>
    </message>
    <message>
        <source>unbenannt</source>
        <translation>sans titre</translation>
    </message>
    <message>
        <source>Bild %d verformen...</source>
        <translation>Déformation de l&apos;image %d...</translation>
    </message>
    <message>
        <source>Überlappung Bild %d und %d suchen...</source>
        <translation>Recherche du recouvrement des images %d et %d...</translation>
    </message>
    <message>
        <source>Zuschneiden</source>
        <translation>Recadrer</translation>
    </message>
    <message>
        <source>Einstellung speichern</source>
        <translation>Enregistrer le préréglage</translation>
    </message>
    <message>
        <source>Bezeichnung:</source>
        <translation>Désignation :</translation>
    </message>
    <message>
        <source>Eine Einstellung mit dieser Bezeichnung existiert bereits!
Überschreiben?</source>
        <translation>Un préréglage de ce nom existe déjà !
Le remplacer ?</translation>
    </message>
    <message>
        <source>Einstellung konnte nicht gespeichert werden!
Die Bezeichnung enthielt möglicherweise ein ungültiges Zeichen.</source>
        <translation>Le préréglage n&apos;a pas pu être enregistré !
Le nom contenait peut-être un caractère non valide.</translation>
    </message>
    <message>
        <source>Offset X: -  Y: - Pixel</source>
        <translation>Décalage X : -  Y : - pixels</translation>
    </message>
    <message>
        <source>Offset X: %d  Y: %d Pixel</source>
        <translation>Décalage X : %d  Y : %d pixels</translation>
    </message>
    <message>
        <source>Bild %d und %d</source>
        <translation>Images %d et %d</translation>
    </message>
    <message>
        <source>Bild %d und %d, Kachel %d</source>
        <translation>Images %d et %d, tuile %d</translation>
    </message>
    <message>
        <source>Bild %d: +%.2f EV</source>
        <translation>Image %d : +%.2f EV</translation>
    </message>
    <message>
        <source>Bild %d: %.2f EV</source>
        <translation>Image %d : %.2f EV</translation>
    </message>
    <message>
        <source>Bild %d: R/B %s %s</source>
        <translation>Image %d : R/B %s %s</translation>
    </message>
    <message>
        <source>Brennweite</source>
        <translation>Focale</translation>
    </message>
    <message>
        <source>Brennweite (35mm-Kleinbild-Äquivalent)</source>
        <translation>Focale (équivalent 35 mm)</translation>
    </message>
    <message>
        <source>( HFoV: %.2f° )</source>
        <translation>( champ H. : %.2f° )</translation>
    </message>
    <message>
        <source>Kamera: %s %s</source>
        <translation>Appareil : %s %s</translation>
    </message>
    <message>
        <source>Brennweite: %.2fmm ( = %.2fmm im KB-Format)</source>
        <translation>Focale : %.2f mm ( = %.2f mm en format 24x36)</translation>
    </message>
    <message>
        <source>Exif-Daten nicht ausreichend!</source>
        <translation>Données EXIF insuffisantes !</translation>
    </message>
    <message>
        <source>Brennweite: %.2fmm ( = %.2fmm im 35mm-Format)</source>
        <translation>Focale : %.2f mm ( = %.2f mm en format 35 mm)</translation>
    </message>
    <message>
        <source>Brennweite: %.2fmm ( = ?? im 35mm-Format)</source>
        <translation>Focale : %.2f mm ( = ?? en format 35 mm)</translation>
    </message>
    <message>
        <source>Unbekannte Kamera: %s; %s</source>
        <translation>Appareil inconnu : %s ; %s</translation>
    </message>
    <message>
        <source>Keine EXIF-Information</source>
        <translation>Pas d&apos;informations EXIF</translation>
    </message>
    <message>
        <source>Frage</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>Soll diese Auswahl künftig immer voreingestellt sein?</source>
        <translation>Ce choix doit-il toujours être présélectionné à l&apos;avenir ?</translation>
    </message>
    <message>
        <source>Panorama wird auf eine Kugelform projiziert</source>
        <translation>Le panorama est projeté sur une sphère</translation>
    </message>
    <message>
        <source>Panorama wird auf eine Zylinderform projiziert</source>
        <translation>Le panorama est projeté sur un cylindre</translation>
    </message>
    <message>
        <source>Grafik %d:</source>
        <translation>Graphique %d :</translation>
    </message>
    <message>
        <source>Pan:</source>
        <translation>Pan :</translation>
    </message>
    <message>
        <source>Tilt:</source>
        <translation>Tilt :</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X :</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y :</translation>
    </message>
    <message>
        <source>1 Bild in</source>
        <translation>1 image en</translation>
    </message>
    <message>
        <source>%d von insgesamt %d Bildern in</source>
        <translation>%d images sur %d en</translation>
    </message>
    <message>
        <source>Das Projekt enthält Polygon-Hotspots. Diese werden in der aktuellen HTML5-Ausgabe nicht unterstützt. Bitte verwenden Sie Bitmap-Hotspots (PNG-, JPG-, oder GIF-Dateien) als Hotspots.</source>
        <translation>Le projet contient des hotspots polygonaux. Ils ne sont pas pris en charge par la sortie HTML5 actuelle. Veuillez utiliser des hotspots bitmap (fichiers PNG, JPG ou GIF).</translation>
    </message>
    <message>
        <source>Pfeil</source>
        <translation>Flèche</translation>
    </message>
    <message>
        <source>Pfeil, hoch</source>
        <translation>Flèche, haut</translation>
    </message>
    <message>
        <source>Pfeil, links</source>
        <translation>Flèche, gauche</translation>
    </message>
    <message>
        <source>Pfeil, rechts</source>
        <translation>Flèche, droite</translation>
    </message>
    <message>
        <source>Pfeil, runter</source>
        <translation>Flèche, bas</translation>
    </message>
    <message>
        <source>Pfeil, kreisförmig</source>
        <translation>Flèche, circulaire</translation>
    </message>
    <message>
        <source>Pfeil, hoch, kreisförmig</source>
        <translation>Flèche, haut, circulaire</translation>
    </message>
    <message>
        <source>Pfeil, links, kreisförmig</source>
        <translation>Flèche, gauche, circulaire</translation>
    </message>
    <message>
        <source>Pfeil, rechts, kreisförmig</source>
        <translation>Flèche, droite, circulaire</translation>
    </message>
    <message>
        <source>Pfeil, runter, kreisförmig</source>
        <translation>Flèche, bas, circulaire</translation>
    </message>
    <message>
        <source>Information, weiß</source>
        <translation>Information, blanc</translation>
    </message>
    <message>
        <source>Information, blau</source>
        <translation>Information, bleu</translation>
    </message>
    <message>
        <source>Marker, weiß</source>
        <translation>Repère, blanc</translation>
    </message>
    <message>
        <source>Marker, weiß mit Schatten</source>
        <translation>Repère, blanc avec ombre</translation>
    </message>
    <message>
        <source>Marker, rot</source>
        <translation>Repère, rouge</translation>
    </message>
    <message>
        <source>Marker, grün</source>
        <translation>Repère, vert</translation>
    </message>
    <message>
        <source>Marker, blau</source>
        <translation>Repère, bleu</translation>
    </message>
    <message>
        <source>Marker, gelb</source>
        <translation>Repère, jaune</translation>
    </message>
    <message>
        <source>Ziel, weiß</source>
        <translation>Cible, blanc</translation>
    </message>
    <message>
        <source>Ziel, rot</source>
        <translation>Cible, rouge</translation>
    </message>
    <message>
        <source>Ziel, grün</source>
        <translation>Cible, vert</translation>
    </message>
    <message>
        <source>Ziel, blau</source>
        <translation>Cible, bleu</translation>
    </message>
    <message>
        <source>Ziel, gelb</source>
        <translation>Cible, jaune</translation>
    </message>
    <message>
        <source>Kreis</source>
        <translation>Cercle</translation>
    </message>
    <message>
        <source>Kreis, groß</source>
        <translation>Cercle, grand</translation>
    </message>
    <message>
        <source>Ring</source>
        <translation>Anneau</translation>
    </message>
    <message>
        <source>Ring, groß</source>
        <translation>Anneau, grand</translation>
    </message>
    <message>
        <source>Pfeil, vorwärts</source>
        <translation>Flèche, avant</translation>
    </message>
    <message>
        <source>Pfeil, vorwärts, groß</source>
        <translation>Flèche, avant, grande</translation>
    </message>
    <message>
        <source>Pfeil, links, groß</source>
        <translation>Flèche, gauche, grande</translation>
    </message>
    <message>
        <source>Pfeil, rechts, groß</source>
        <translation>Flèche, droite, grande</translation>
    </message>
    <message>
        <source>, groß</source>
        <translation>, grand</translation>
    </message>
    <message>
        <source>Variante %1</source>
        <translation>Variante %1</translation>
    </message>
    <message>
        <source>Statische Icons</source>
        <translation>Icônes statiques</translation>
    </message>
    <message>
        <source>Animierte Icons</source>
        <translation>Icônes animées</translation>
    </message>
    <message>
        <source>Zuletzt verwendete Dateien:</source>
        <translation>Fichiers récents :</translation>
    </message>
    <message>
        <source>Zum Einfügen des Lens Flares an die gewünschte Stelle im Bild klicken.
Hinweis: Lens Flares sind im interaktiven Panorama nur dann sichtbar, wenn der Browser WebGL unterstützt und nicht blockiert.</source>
        <translation>Cliquez à l&apos;endroit voulu de l&apos;image pour insérer le reflet d&apos;objectif.
Remarque : les reflets d&apos;objectif ne sont visibles dans le panorama interactif que si le navigateur prend en charge WebGL et ne le bloque pas.</translation>
    </message>
    <message>
        <source>Statisches Multiband (Standard)</source>
        <translation>Multibande statique (standard)</translation>
    </message>
    <message>
        <source>Adaptives Multiband (Anti-Ghost)</source>
        <translation>Multibande anti-fantôme</translation>
    </message>
    <message>
        <source>Sphärisch (Equirectangular)</source>
        <translation>Sphérique (équirectangulaire)</translation>
    </message>
    <message>
        <source>Farbe ergänzen</source>
        <translation>Remplir de couleur</translation>
    </message>
    <message>
        <source>Umgebung interpolieren</source>
        <translation>Interpoler l&apos;environnement</translation>
    </message>
    <message>
        <source>aktuell</source>
        <translation>actuel</translation>
    </message>
    <message>
        <source>maximale Überdeckung</source>
        <translation>couverture maximale</translation>
    </message>
    <message>
        <source>Größe: %.2f Megapixel</source>
        <translation>Taille : %.2f mégapixels</translation>
    </message>
    <message>
        <source>Größen über %d Megapixel können nur direkt auf Festplatte ausgegeben werden!</source>
        <translation>Les tailles au-delà de %d mégapixels ne peuvent être exportées que directement sur disque !</translation>
    </message>
    <message>
        <source>Sichtfeld: %.1f° x %.1f°</source>
        <translation>Champ de vision : %.1f° x %.1f°</translation>
    </message>
    <message>
        <source>Farbauswahl</source>
        <translation>Choix de la couleur</translation>
    </message>
    <message>
        <source>Bilddatei einfügen</source>
        <translation>Insérer un fichier image</translation>
    </message>
    <message>
        <source>Bilddateien (*.jpg *.gif *.png *.webp);;Alle Dateien (*)</source>
        <translation>Fichiers image (*.jpg *.gif *.png *.webp);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Audiodatei einfügen</source>
        <translation>Insérer un fichier audio</translation>
    </message>
    <message>
        <source>Audiodateien (*.mp3);;Alle Dateien (*)</source>
        <translation>Fichiers audio (*.mp3);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Google Maps API Key</source>
        <translation>Clé API Google Maps</translation>
    </message>
    <message>
        <source>&lt;p&gt;Um Google Maps im Viewer zu zeigen, ist eine Authentifizierung bei Google nötig. Dazu benötigen Sie einen API-Schlüssel, den Sie kostenfrei bei Google erhalten können.&lt;/p&gt;&lt;p&gt;Informationen und Schlüssel können Sie hier erhalten:&lt;br&gt;</source>
        <translation>&lt;p&gt;Pour afficher Google Maps dans la visionneuse, une authentification auprès de Google est nécessaire. Il faut pour cela une clé API, que Google fournit gratuitement.&lt;/p&gt;&lt;p&gt;Informations et clés :&lt;br&gt;</translation>
    </message>
    <message>
        <source>Einstellungen speichern</source>
        <translation>Enregistrer les réglages</translation>
    </message>
    <message>
        <source>Die Einstellung &apos;%ls&apos; überschreiben?</source>
        <translation>Remplacer le préréglage « %ls » ?</translation>
    </message>
    <message>
        <source>Diese Einstellung wirklich löschen?</source>
        <translation>Vraiment supprimer ce préréglage ?</translation>
    </message>
    <message>
        <source>Ein Kugelpanorama zu Beginn von einer LittlePlanet - Ansicht auf das eingestellte Sichtfeld schwenken.</source>
        <translation>Au démarrage, faire pivoter un panorama sphérique d&apos;une vue « petite planète » vers le champ de vision réglé.</translation>
    </message>
    <message>
        <source>Nur für 360x180°-Kugelpanoramen verfügbar.</source>
        <translation>Disponible uniquement pour les panoramas sphériques 360x180°.</translation>
    </message>
    <message>
        <source>Darstellung für VR-Headsets anbieten.</source>
        <translation>Proposer un affichage pour casques de réalité virtuelle.</translation>
    </message>
    <message>
        <source>nicht verfügbar bei einem 2D-Zoom-Bild</source>
        <translation>non disponible pour une image zoomable 2D</translation>
    </message>
    <message>
        <source>Horizontal scrollen (%/sek):</source>
        <translation>Défilement horizontal (%/s) :</translation>
    </message>
    <message>
        <source>Auto-Pan-Rate (°/sek):</source>
        <translation>Vitesse d&apos;auto-pan (°/s) :</translation>
    </message>
    <message>
        <source>Vertikal scrollen (%/sek):</source>
        <translation>Défilement vertical (%/s) :</translation>
    </message>
    <message>
        <source>Auto-Tilt-Rate (°/sek):</source>
        <translation>Vitesse d&apos;auto-tilt (°/s) :</translation>
    </message>
    <message>
        <source>Orientierung ausgeben</source>
        <translation>Exporter l&apos;orientation</translation>
    </message>
    <message>
        <source>Orientierung ausgeben (keine Daten vorhanden)</source>
        <translation>Exporter l&apos;orientation (aucune donnée)</translation>
    </message>
    <message>
        <source>Standort in Karte anzeigen</source>
        <translation>Afficher le lieu sur une carte</translation>
    </message>
    <message>
        <source>Standort in Karte anzeigen (keine Daten vorhanden)</source>
        <translation>Afficher le lieu sur une carte (aucune donnée)</translation>
    </message>
    <message>
        <source>%dx%d Pixel ≈ %.2f Megapixel</source>
        <translation>%dx%d pixels ≈ %.2f mégapixels</translation>
    </message>
    <message>
        <source>Google Maps kann nur im Viewer dargestellt werden, wenn ein Google Maps API-Key eingetragen ist!</source>
        <translation>Google Maps ne peut s&apos;afficher dans la visionneuse que si une clé API Google Maps est saisie !</translation>
    </message>
    <message>
        <source>Steuerung mittels Bewegungssensor ein/aus</source>
        <translation>Commande par capteur de mouvement activée/désactivée</translation>
    </message>
    <message>
        <source>Unter &quot;Steuerung&quot; zunächst die Gyroskop-Steuerung aktivieren</source>
        <translation>Activez d&apos;abord la commande par gyroscope sous « Commandes »</translation>
    </message>
    <message>
        <source>Interaktives 3D-Panorama</source>
        <translation>Panorama 3D interactif</translation>
    </message>
    <message>
        <source>Flaches 2D-Zoom-Bild</source>
        <translation>Image zoomable 2D à plat</translation>
    </message>
    <message>
        <source>Interaktives Panorama/Zoom-Bild speichern...</source>
        <translation>Enregistrer le panorama interactif/l&apos;image zoomable...</translation>
    </message>
    <message>
        <source>Webseite mit interaktivem Panorama/Zoom-Bild (*.html)</source>
        <translation>Page web avec panorama interactif/image zoomable (*.html)</translation>
    </message>
    <message>
        <source>%ls besteht bereits.
Möchten Sie sie ersetzen?</source>
        <translation>%ls existe déjà.
Voulez-vous le remplacer ?</translation>
    </message>
    <message>
        <source>Bilddatei öffnen</source>
        <translation>Ouvrir un fichier image</translation>
    </message>
    <message>
        <source>Bitmaps (*.png *.gif *.jpg *.tif *.webp)</source>
        <translation>Images bitmap (*.png *.gif *.jpg *.tif *.webp)</translation>
    </message>
    <message>
        <source>Hotspot-Bitmap öffnen</source>
        <translation>Ouvrir une image de hotspot</translation>
    </message>
    <message>
        <source>Hotspot Bitmaps (*.png *.gif *.jpg *.webp)</source>
        <translation>Images de hotspot (*.png *.gif *.jpg *.webp)</translation>
    </message>
    <message>
        <source>Übersicht</source>
        <translation>Vue d&apos;ensemble</translation>
    </message>
    <message>
        <source>Originalgröße</source>
        <translation>Taille originale</translation>
    </message>
    <message>
        <source>Optimale Höhe</source>
        <translation>Hauteur optimale</translation>
    </message>
    <message>
        <source>Das bereits erstellte Panoramabild wird bei einer Änderung oder Neuberechnung verworfen!
Fortfahren?</source>
        <translation>L&apos;image panoramique déjà générée sera supprimée par une modification ou un nouveau calcul !
Continuer ?</translation>
    </message>
    <message>
        <source>Das bereits erstellte Panoramabild wird bei einer Änderung oder Neuberechnung verworfen!
Eingefügte Hotspots und Nachbearbeitungen gehen verloren.
Fortfahren?</source>
        <translation>L&apos;image panoramique déjà générée sera supprimée par une modification ou un nouveau calcul !
Les hotspots insérés et les retouches seront perdus.
Continuer ?</translation>
    </message>
    <message>
        <source>Das bereits erstellte Panoramabild wird bei einer Änderung oder Neuberechnung verworfen!
Eingefügte Hotspots gehen verloren.
Fortfahren?</source>
        <translation>L&apos;image panoramique déjà générée sera supprimée par une modification ou un nouveau calcul !
Les hotspots insérés seront perdus.
Continuer ?</translation>
    </message>
    <message>
        <source>Das bereits erstellte Panoramabild wird bei einer Änderung oder Neuberechnung verworfen!
Nachbearbeitungen gehen verloren.
Fortfahren?</source>
        <translation>L&apos;image panoramique déjà générée sera supprimée par une modification ou un nouveau calcul !
Les retouches seront perdues.
Continuer ?</translation>
    </message>
    <message>
        <source>Keine Vorgaben für Brennweite und Horizont eingestellt! Jetzt einstellen?</source>
        <translation>Aucun préréglage de focale et d&apos;horizon n&apos;est défini ! Les définir maintenant ?</translation>
    </message>
    <message>
        <source>Ein Panorama muss aus mindestens zwei Bildern bestehen. Trotzdem fortfahren?</source>
        <translation>Un panorama doit comporter au moins deux images. Continuer quand même ?</translation>
    </message>
    <message>
        <source>Objektiv-Parameter [a,b,c,d,x,y]</source>
        <translation>Paramètres d&apos;objectif [a,b,c,d,x,y]</translation>
    </message>
    <message>
        <source>Vignettierungsparameter [v1,v2,v3]</source>
        <translation>Paramètres de vignetage [v1,v2,v3]</translation>
    </message>
    <message>
        <source>Panorama fertiggestellt</source>
        <translation>Panorama finalisé</translation>
    </message>
    <message>
        <source>ja</source>
        <translation>oui</translation>
    </message>
    <message>
        <source>nein</source>
        <translation>non</translation>
    </message>
    <message>
        <source>Größe (Pixel)</source>
        <translation>Taille (pixels)</translation>
    </message>
    <message>
        <source>Anzahl Pixel</source>
        <translation>Nombre de pixels</translation>
    </message>
    <message>
        <source>%.2f Mio</source>
        <translation>%.2f millions</translation>
    </message>
    <message>
        <source>Dateigröße unkomprimiert</source>
        <translation>Taille du fichier non compressé</translation>
    </message>
    <message>
        <source>Horizontaler Bildwinkel (HFOV)</source>
        <translation>Champ de vision horizontal (HFOV)</translation>
    </message>
    <message>
        <source>Vertikaler Bildwinkel (VFOV)</source>
        <translation>Champ de vision vertical (VFOV)</translation>
    </message>
    <message>
        <source>Bereich vertikales Sichtfeld</source>
        <translation>Plage du champ de vision vertical</translation>
    </message>
    <message>
        <source>%.2f bis %.2f°</source>
        <translation>%.2f à %.2f°</translation>
    </message>
    <message>
        <source>Verwendete Bilder</source>
        <translation>Images utilisées</translation>
    </message>
    <message>
        <source>Farbtiefe</source>
        <translation>Profondeur de couleur</translation>
    </message>
    <message>
        <source>%d Bit/Kanal (%s)</source>
        <translation>%d bits/canal (%s)</translation>
    </message>
    <message>
        <source>Projektion</source>
        <translation>Projection</translation>
    </message>
    <message>
        <source>Seitenverhältnis</source>
        <translation>Format (rapport largeur/hauteur)</translation>
    </message>
    <message>
        <source>Farbprofil</source>
        <translation>Profil de couleur</translation>
    </message>
    <message>
        <source>Dateinamen Einzelbilder</source>
        <translation>Noms de fichier des images</translation>
    </message>
    <message>
        <source>  Bild %d</source>
        <translation>  Image %d</translation>
    </message>
    <message>
        <source>Name: </source>
        <translation>Nom : </translation>
    </message>
    <message>
        <source>Dateiname</source>
        <translation>Nom du fichier</translation>
    </message>
    <message>
        <source>Dateityp</source>
        <translation>Type de fichier</translation>
    </message>
    <message>
        <source>Bildgröße</source>
        <translation>Taille de l&apos;image</translation>
    </message>
    <message>
        <source>EXIF Daten</source>
        <translation>Données EXIF</translation>
    </message>
    <message>
        <source>Dokument zusammenfügen - Einzelbilder importieren</source>
        <translation>Assembler un document - importer les images</translation>
    </message>
    <message>
        <source>Dokument zusammenfügen - Bearbeiten und fertigstellen</source>
        <translation>Assembler un document - modifier et finaliser</translation>
    </message>
    <message>
        <source>Dokument zusammenfügen - Nachbearbeiten und ausgeben</source>
        <translation>Assembler un document - retoucher et exporter</translation>
    </message>
    <message>
        <source>Einreihiges Panorama - Einzelbilder importieren</source>
        <translation>Panorama à une rangée - importer les images</translation>
    </message>
    <message>
        <source>Einreihiges Panorama - Bearbeiten und fertigstellen</source>
        <translation>Panorama à une rangée - modifier et finaliser</translation>
    </message>
    <message>
        <source>Einreihiges Panorama - Nachbearbeiten und ausgeben</source>
        <translation>Panorama à une rangée - retoucher et exporter</translation>
    </message>
    <message>
        <source>Helligkeit/Kontrast</source>
        <translation>Luminosité/Contraste</translation>
    </message>
    <message>
        <source>Kontrast</source>
        <translation>Contraste</translation>
    </message>
    <message>
        <source>Helligkeit</source>
        <translation>Luminosité</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Farbausgleich</source>
        <translation>Balance des couleurs</translation>
    </message>
    <message>
        <source>Rot</source>
        <translation>Rouge</translation>
    </message>
    <message>
        <source>Grün</source>
        <translation>Vert</translation>
    </message>
    <message>
        <source>Blau</source>
        <translation>Bleu</translation>
    </message>
    <message>
        <source>Grau</source>
        <translation>Gris</translation>
    </message>
    <message>
        <source>Manuell</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>Kurve</source>
        <translation>Courbe</translation>
    </message>
    <message>
        <source>Linear</source>
        <translation>Linéaire</translation>
    </message>
    <message>
        <source>Ebenenausgleich</source>
        <translation>Niveaux</translation>
    </message>
    <message>
        <source>Schärfen</source>
        <translation>Netteté</translation>
    </message>
    <message>
        <source>Schärfen (Stärke)</source>
        <translation>Netteté (intensité)</translation>
    </message>
    <message>
        <source>Tonkurve</source>
        <translation>Courbe de tonalité</translation>
    </message>
    <message>
        <source>Unscharfmaske</source>
        <translation>Masque flou</translation>
    </message>
    <message>
        <source>Radius</source>
        <translation>Rayon</translation>
    </message>
    <message>
        <source>Grenzwert</source>
        <translation>Seuil</translation>
    </message>
    <message>
        <source>Fehler beim Speichern! Datenträger möglicherweise voll oder schreibgeschützt.</source>
        <translation>Erreur lors de l&apos;enregistrement ! Le disque est peut-être plein ou protégé en écriture.</translation>
    </message>
    <message>
        <source>Fehler beim Speichern! Bild wurde nicht gespeichert!</source>
        <translation>Erreur lors de l&apos;enregistrement ! L&apos;image n&apos;a pas été enregistrée !</translation>
    </message>
    <message>
        <source>Sehr gut</source>
        <translation>Très bonne</translation>
    </message>
    <message>
        <source>Gut</source>
        <translation>Bonne</translation>
    </message>
    <message>
        <source>Ausreichend (leicht interpoliert)</source>
        <translation>Suffisante (légèrement interpolée)</translation>
    </message>
    <message>
        <source>Schlecht (stark interpoliert bzw. vergrößert)</source>
        <translation>Mauvaise (fortement interpolée ou agrandie)</translation>
    </message>
    <message>
        <source>Links-oben</source>
        <translation>En haut à gauche</translation>
    </message>
    <message>
        <source>Links-Mitte</source>
        <translation>Au centre à gauche</translation>
    </message>
    <message>
        <source>Links-unten</source>
        <translation>En bas à gauche</translation>
    </message>
    <message>
        <source>Mitte-oben</source>
        <translation>En haut au centre</translation>
    </message>
    <message>
        <source>Zentriert</source>
        <translation>Centré</translation>
    </message>
    <message>
        <source>Mitte-unten</source>
        <translation>En bas au centre</translation>
    </message>
    <message>
        <source>Rechts-oben</source>
        <translation>En haut à droite</translation>
    </message>
    <message>
        <source>Rechts-Mitte</source>
        <translation>Au centre à droite</translation>
    </message>
    <message>
        <source>Rechts-unten</source>
        <translation>En bas à droite</translation>
    </message>
    <message>
        <source>Nicht ausreichend temporärer Speicher auf der Festplatte verfügbar!
Bitte ändern Sie das Laufwerk zum Speichern temporärer Dateien.</source>
        <translation>Espace disque temporaire insuffisant !
Veuillez choisir un autre disque pour les fichiers temporaires.</translation>
    </message>
    <message>
        <source>Panoramabild berechnen</source>
        <translation>Calcul de l&apos;image panoramique</translation>
    </message>
    <message>
        <source>Digitalkamera</source>
        <translation>Appareil numérique</translation>
    </message>
    <message>
        <source>Analog 35mm-Film</source>
        <translation>Film argentique 35 mm</translation>
    </message>
    <message>
        <source>APS Panorama</source>
        <translation>APS Panorama</translation>
    </message>
    <message>
        <source>APS HD</source>
        <translation>APS HD</translation>
    </message>
    <message>
        <source>APS Classic</source>
        <translation>APS Classic</translation>
    </message>
    <message>
        <source>Andere Filmgröße</source>
        <translation>Autre format de film</translation>
    </message>
    <message>
        <source>Regulär  (keine Verzeichnung)</source>
        <translation>Standard  (sans distorsion)</translation>
    </message>
    <message>
        <source>Regulär  (geringe Verzeichnung)</source>
        <translation>Standard  (faible distorsion)</translation>
    </message>
    <message>
        <source>Regulär  (starke Verzeichnung)</source>
        <translation>Standard  (forte distorsion)</translation>
    </message>
    <message>
        <source>Vollbild-Fischauge</source>
        <translation>Fisheye plein cadre</translation>
    </message>
    <message>
        <source>Rundbild-Fischauge</source>
        <translation>Fisheye circulaire</translation>
    </message>
    <message>
        <source>Sehr Hoch (langsam)</source>
        <translation>Très haute (lente)</translation>
    </message>
    <message>
        <source>Keiner</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <source>Einzoomen</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>Überblenden</source>
        <translation>Fondu enchaîné</translation>
    </message>
    <message>
        <source>Einzoomen und Überblenden</source>
        <translation>Zoom avant et fondu enchaîné</translation>
    </message>
    <message>
        <source>Bilinear</source>
        <translation>Bilinéaire</translation>
    </message>
    <message>
        <source>Bikubisch (normal)</source>
        <translation>Bicubique (normale)</translation>
    </message>
    <message>
        <source>Bikubisch (schärfer)</source>
        <translation>Bicubique (plus nette)</translation>
    </message>
    <message>
        <source>Bikubisch (weicher)</source>
        <translation>Bicubique (plus douce)</translation>
    </message>
    <message>
        <source>Lanczos3 (Sinc36)</source>
        <translation>Lanczos3 (Sinc36)</translation>
    </message>
    <message>
        <source>Lanczos4 (Sinc64)</source>
        <translation>Lanczos4 (Sinc64)</translation>
    </message>
    <message>
        <source>Lanczos8 (Sinc256)</source>
        <translation>Lanczos8 (Sinc256)</translation>
    </message>
    <message>
        <source>Keine (NN)</source>
        <translation>Aucune (PPV)</translation>
    </message>
    <message>
        <source>Sichtfeld und Blickrichtung einstellen.</source>
        <translation>Réglez le champ de vision et la direction de vue.</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;hr&gt;Die Blickrichtung zu Beginn kann mittels &apos;Pan&apos; und &apos;Tilt&apos; eingestellt werden.&lt;/p&gt;&lt;p&gt;Das Sichtfeld zu Beginn sowie die minimalen und maximalen Werte für das Ein- und Auszoomen können über die Felder in der Zeile &apos;HFov&apos; eingestellt werden.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;hr&gt;La direction de vue initiale se règle avec « Pan » et « Tilt ».&lt;/p&gt;&lt;p&gt;Le champ de vision initial ainsi que les valeurs minimale et maximale du zoom avant et arrière se règlent dans les champs de la ligne « HFov ».&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Optionales Feld für Hinweise, Informationen mit Text und Bildern.</source>
        <translation>Cadre facultatif pour des remarques et informations avec texte et images.</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;hr&gt;Die Informations-Box wird optional beim Start oder beim Klick auf die Info-Schaltfläche eingeblendet.&lt;/p&gt;&lt;p&gt;Das Feld kann beliebigen HTML-formatierten Text und Bilder enthalten.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;hr&gt;La fenêtre d&apos;information s&apos;affiche au choix au démarrage ou d&apos;un clic sur le bouton Info.&lt;/p&gt;&lt;p&gt;Elle peut contenir du texte au format HTML et des images.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Fügt Vorschaubilder und Navigation für den Wechsel zwischen verschiedenen Panoramen hinzu.</source>
        <translation>Ajoute des miniatures et une navigation pour passer d&apos;un panorama à l&apos;autre.</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;hr&gt;Beim Speichern erfasst Zentrel alle weiteren Panoramen im gleichen Ausgabe-Ordner und erstellt daraus eine Galerie aller Panoramen in diesem Ordner.&lt;/p&gt;&lt;p&gt;Es werden Navigationsschaltflächen für den Wechsel in das vorherige/nächste Panorama sowie Vorschaubilder aller interaktiven Panoramen im Ausgabe-Ordner erstellt und zum Panorama hinzugefügt.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;hr&gt;À l&apos;enregistrement, Zentrel recense tous les autres panoramas du même dossier de sortie et en crée une galerie.&lt;/p&gt;&lt;p&gt;Des boutons de navigation vers le panorama précédent/suivant et des miniatures de tous les panoramas interactifs du dossier de sortie sont créés et ajoutés au panorama.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Fügt eine Karte hinzu.</source>
        <translation>Ajoute une carte.</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;hr&gt;Beim Speichern erfasst Zentrel alle weiteren Panoramen im gleichen Ausgabe-Ordner und zeigt deren Position in einer Karte an, wenn diese Ortsinformation enthalten.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;hr&gt;À l&apos;enregistrement, Zentrel recense tous les autres panoramas du même dossier de sortie et affiche leur position sur une carte s&apos;ils contiennent des informations de lieu.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Fügt einen &amp;quot;Virtual Reality&amp;quot;-Modus für 360x180°-Panoramen hinzu.</source>
        <translation>Ajoute un mode « réalité virtuelle » pour les panoramas 360x180°.</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;hr&gt;Bietet einen VR-Modus an, so dass Panoramen mit Mobilgeräten und VR-Headsets wie etwa Google Cardboard, GearVR oder Stand-Alone VR-Headsets wie Oculus Go betrachtet werden können.&lt;/p&gt;&lt;p&gt;Nutzt WebXR, wenn vom Browser unterstützt, ansonsten erfolgt die VR-Darstellung durch eine Emulation mittels Split-Screen, etwa für Smartphones, die mit Google Cardboard genutzt werden.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;hr&gt;Propose un mode RV pour regarder les panoramas avec des appareils mobiles et des casques RV comme Google Cardboard, GearVR ou des casques autonomes comme Oculus Go.&lt;/p&gt;&lt;p&gt;Utilise WebXR si le navigateur le prend en charge ; sinon, l&apos;affichage RV est émulé en écran partagé, p. ex. pour les smartphones utilisés avec Google Cardboard.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Vorbereiten</source>
        <translation>Préparation</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Détails</translation>
    </message>
    <message>
        <source>Belichtung</source>
        <translation>Exposition</translation>
    </message>
    <message>
        <source>Schritt %1 von %2: %3</source>
        <translation>Étape %1 sur %2 : %3</translation>
    </message>
    <message>
        <source>Die Bilder liegen in umgekehrter Reihenfolge vor: jedes Bild liegt links von seinem Vorgänger.
So ausgerichtet entsteht kein richtiges Panorama.

Reihenfolge umkehren (Strg+T) und ausrichten?</source>
        <translation>Les photos sont dans l&apos;ordre inverse : chaque photo se trouve à gauche de la précédente.
Assemblées ainsi, elles ne donneront pas un panorama correct.

Inverser l&apos;ordre (Ctrl+T) et assembler ?</translation>
    </message>
    <message>
        <source>Reihenfolge umkehren</source>
        <translation>Inverser l&apos;ordre</translation>
    </message>
    <message>
        <source>%1 liegt links von %2</source>
        <translation>%1 se trouve à gauche de %2</translation>
    </message>
    <message>
        <source>Die Reihenfolge der Bilder passt nicht zu ihren Überlappungen:
%1

Ordnen Sie die Bilder von links nach rechts an und richten Sie sie dann aus.</source>
        <translation>L&apos;ordre des photos ne correspond pas à leurs recouvrements :
%1

Classez les photos de gauche à droite, puis assemblez-les.</translation>
    </message>
    <message>
        <source>Wie angegeben ausrichten</source>
        <translation>Assembler tel quel</translation>
    </message>
    <message>
        <source>Das Poster wurde als PDF-Datei gespeichert:
%1</source>
        <translation>Le poster a été enregistré en fichier PDF :
%1</translation>
    </message>
    <message>
        <source>Das Fenster „%1“ wartet auf eine Antwort.</source>
        <translation>La fenêtre « %1 » attend une réponse.</translation>
    </message>
    <message>
        <source>Das Bildformat-Modul %1 fehlt; ohne es kann Zentrel keine Bilder lesen und schreiben.</source>
        <translation>Le module de formats d&apos;image %1 est absent ; sans lui, Zentrel ne peut ni lire ni écrire d&apos;images.</translation>
    </message>
    <message>
        <source>Die Bildformat-Module im Ordner %1 lassen sich nicht laden oder bieten nicht alle nötigen Bildformate an.</source>
        <translation>Les modules de formats d&apos;image du dossier %1 ne peuvent pas être chargés ou n&apos;offrent pas tous les formats d&apos;image nécessaires.</translation>
    </message>
    <message>
        <source>Das Filter-Modul %1 fehlt oder bietet keinen Filter an; Zentrel ist nicht vollständig installiert.</source>
        <translation>Le module de filtres %1 est absent ou n&apos;offre aucun filtre ; Zentrel n&apos;est pas entièrement installé.</translation>
    </message>
    <message>
        <source>Die Projektdatei %1 wurde nicht gefunden oder ist nicht lesbar.</source>
        <translation>Le fichier de projet %1 est introuvable ou illisible.</translation>
    </message>
    <message>
        <source>Die Datei %1 ist kein gültiges Panorama-Projekt.</source>
        <translation>Le fichier %1 n&apos;est pas un projet de panorama valide.</translation>
    </message>
    <message>
        <source>Ein Bild des Projekts %1 wurde nicht gefunden: %2.</source>
        <translation>Une image du projet %1 est introuvable : %2.</translation>
    </message>
    <message>
        <source>Ein Bild des Projekts %1 wurde nicht gefunden.</source>
        <translation>Une image du projet %1 est introuvable.</translation>
    </message>
    <message>
        <source>Das Panorama-Projekt %1 ist fehlerhaft.</source>
        <translation>Le projet de panorama %1 est endommagé.</translation>
    </message>
    <message>
        <source>Die Bilder des Projekts %1 konnten nicht geladen werden.</source>
        <translation>Les images du projet %1 n&apos;ont pas pu être chargées.</translation>
    </message>
    <message>
        <source>Die Größe eines oder mehrerer Einzelbilder des Projekts %1 stimmt nicht mehr mit der ursprünglichen Größe überein.</source>
        <translation>La taille d&apos;une ou de plusieurs images sources du projet %1 ne correspond plus à leur taille d&apos;origine.</translation>
    </message>
    <message>
        <source>Das Projekt %1 konnte nicht geladen werden.</source>
        <translation>Le projet %1 n&apos;a pas pu être chargé.</translation>
    </message>
    <message>
        <source>Die Datei %1 kann nicht geschrieben werden.</source>
        <translation>Impossible d&apos;écrire le fichier %1.</translation>
    </message>
    <message>
        <source>Im Ordner %1 wurden keine Bildformat-Module gefunden.</source>
        <translation>Aucun module de formats d&apos;image n&apos;a été trouvé dans le dossier %1.</translation>
    </message>
    <message>
        <source>Ein Projekt in einem Fenster zu öffnen ist in dieser Version nicht möglich.</source>
        <translation>L&apos;ouverture d&apos;un projet dans une fenêtre n&apos;est pas possible dans cette version.</translation>
    </message>
    <message>
        <source>Das Bild %1 wurde nicht gefunden.</source>
        <translation>L&apos;image %1 est introuvable.</translation>
    </message>
    <message>
        <source>Die Bilder konnten nicht geladen werden.</source>
        <translation>Les images n&apos;ont pas pu être chargées.</translation>
    </message>
    <message>
        <source>Bilder in einem Projektfenster zu öffnen ist in dieser Version nicht möglich.</source>
        <translation>L&apos;ouverture d&apos;images dans une fenêtre de projet n&apos;est pas possible dans cette version.</translation>
    </message>
    <message>
        <source>Das Projekt enthält kein berechnetes Panorama; es wurde nichts gespeichert.</source>
        <translation>Le projet ne contient aucun panorama calculé ; rien n&apos;a été enregistré.</translation>
    </message>
    <message>
        <source>Der Ordner %1 wurde nicht gefunden.</source>
        <translation>Le dossier %1 est introuvable.</translation>
    </message>
    <message>
        <source>Der Web-Export %1 konnte nicht vorbereitet werden.</source>
        <translation>L&apos;export web %1 n&apos;a pas pu être préparé.</translation>
    </message>
    <message>
        <source>Der Web-Export %1 ist fehlgeschlagen: %2</source>
        <translation>L&apos;export web %1 a échoué : %2</translation>
    </message>
    <message>
        <source>Die Datei %1 konnte nicht geöffnet werden.</source>
        <translation>Impossible d&apos;ouvrir le fichier %1.</translation>
    </message>
    <message>
        <source>Das Handbuch wurde nicht gefunden: %1</source>
        <translation>Le manuel est introuvable : %1</translation>
    </message>
    <message>
        <source>Die Dokumentation des Web-Viewers wurde nicht gefunden: %1</source>
        <translation>La documentation du visualiseur web est introuvable : %1</translation>
    </message>
    <message>
        <source>Diese Ausgabe von Zentrel hat keinen Update-Dienst; sie sucht nicht nach neuen Versionen.
Neue Versionen erhalten Sie dort, woher Sie Zentrel bezogen haben.</source>
        <translation>Cette édition de Zentrel n&apos;a pas de service de mise à jour ; elle ne recherche pas de nouvelles versions.
Les nouvelles versions s&apos;obtiennent là où vous avez obtenu Zentrel.</translation>
    </message>
    <message>
        <source>            (%d KB)
</source>
        <translation>            (%d Ko)
</translation>
    </message>
    <message>
        <source>Bilddaten: </source>
        <translation>Données d&apos;image : </translation>
    </message>
    <message>
        <source>Die Dateien für das interaktive Panorama/Zoom-Bild wurden erfolgreich gespeichert!
Im Ordner %ls wurden folgende Dateien erstellt:
%lsGesamtgröße der Dateien: %d KB

Jetzt im Browser anzeigen?</source>
        <translation>Les fichiers du panorama interactif/de l&apos;image zoomable ont été enregistrés !
Les fichiers suivants ont été créés dans le dossier %ls :
%lsTaille totale des fichiers : %d Ko

L&apos;afficher maintenant dans le navigateur ?</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Audiodatei</source>
        <translation>Fichier audio</translation>
    </message>
    <message>
        <source>Hotspot-Bild</source>
        <translation>Image de hotspot</translation>
    </message>
    <message>
        <source>Die Ausgabe kopiert diese Dateien in den Webordner: %1</source>
        <translation>L&apos;export copie ces fichiers dans le dossier web : %1</translation>
    </message>
    <message>
        <source>Nicht kopiert, da kein Bild oder keine Audiodatei aus dem Projektordner: %1</source>
        <translation>Non copiés (ni image ni fichier audio du dossier du projet) : %1</translation>
    </message>
    <message>
        <source>Die Seite führt beim Klick diese eigenen Menüaktionen aus: %1</source>
        <translation>Au clic, la page exécute ces actions de menu personnalisées : %1</translation>
    </message>
    <message>
        <source>Die Datei %ls kann nicht geschrieben werden!</source>
        <translation>Impossible d&apos;écrire le fichier %ls !</translation>
    </message>
    <message>
        <source>Das Projekt %1 konnte nicht geöffnet werden.</source>
        <translation>Le projet %1 n&apos;a pas pu être ouvert.</translation>
    </message>
    <message>
        <source>Mehrreihiges Panorama - Einzelbilder importieren</source>
        <translation>Panorama à plusieurs rangées - importer les images</translation>
    </message>
    <message>
        <source>Mehrreihiges Panorama - Bildausrichtung bearbeiten</source>
        <translation>Panorama à plusieurs rangées - modifier l&apos;alignement des images</translation>
    </message>
    <message>
        <source>Mehrreihiges Panorama - Helligkeitskorrektur ändern</source>
        <translation>Panorama à plusieurs rangées - modifier la correction de luminosité</translation>
    </message>
    <message>
        <source>Mehrreihiges Panorama - Horizont begradigen</source>
        <translation>Panorama à plusieurs rangées - redresser l&apos;horizon</translation>
    </message>
    <message>
        <source>Mehrreihiges Panorama - Grafiken einfügen</source>
        <translation>Panorama à plusieurs rangées - insérer des graphiques</translation>
    </message>
    <message>
        <source>Mehrreihiges Panorama - Bearbeiten und fertigstellen</source>
        <translation>Panorama à plusieurs rangées - modifier et finaliser</translation>
    </message>
    <message>
        <source>Mehrreihiges Panorama - Nachbearbeiten und ausgeben</source>
        <translation>Panorama à plusieurs rangées - retoucher et exporter</translation>
    </message>
    <message>
        <source>Mit &apos;Importieren...&apos; können die Einzelbilder für das Panorama geladen werden.

Die Bilder können in beliebiger Reihenfolge und Lage vorliegen.

Fahren Sie dann mit dem Einstellen der &apos;Vorgaben&apos; oder &apos;Ausrichten&apos; zum Panorama fort.</source>
        <translation>Chargez les images du panorama avec « Importer... ».

Les images peuvent être dans n&apos;importe quel ordre et n&apos;importe quelle orientation.

Continuez ensuite avec les « Préréglages » ou « Aligner » pour créer le panorama.</translation>
    </message>
    <message>
        <source>Übersicht über die Einzelbilder.

Sie können Korrekturen am Panorama mit den Funktionen unter &apos;Bearbeiten&apos; vornehmen oder das Panorama mittels &apos;Berechnen/Zuschneiden&apos; fertigstellen.</source>
        <translation>Vue d&apos;ensemble des images.

Vous pouvez corriger le panorama avec les fonctions de « Modifier » ou le finaliser avec « Calculer/Recadrer ».</translation>
    </message>
    <message>
        <source>Steuerung der 3D-Ansicht:

-(A) Linke Maustaste:
Bild greifen und verschieben oder an der Ecke eines Bildes greifen und drehen
-(B) Rechte Maustaste: Kamera bewegen
- Mausrad: einzoomen/auszoomen</source>
        <translation>Commandes de la vue 3D :

-(A) Bouton gauche :
saisir une image et la déplacer, ou la saisir par un coin et la faire pivoter
-(B) Bouton droit : déplacer la caméra
- Molette : zoom avant/zoom arrière</translation>
    </message>
    <message>
        <source>Steuerung der 3D-Ansicht:

-(A) Linke Maustaste: Einzelbild auswählen
-(B) Rechte Maustaste: Kamera bewegen
- Mausrad: einzoomen/auszoomen</source>
        <translation>Commandes de la vue 3D :

-(A) Bouton gauche : sélectionner une image
-(B) Bouton droit : déplacer la caméra
- Molette : zoom avant/zoom arrière</translation>
    </message>
    <message>
        <source>Steuerung der 3D-Ansicht:

-(A) Linke Maustaste:
Grafik greifen und verschieben, an einer Ecke greifen und drehen oder an einer Kante greifen und die Größe ändern
-(B) Rechte Maustaste: Kamera bewegen
- Mausrad: einzoomen/auszoomen</source>
        <translation>Commandes de la vue 3D :

-(A) Bouton gauche :
saisir un graphique et le déplacer, le saisir par un coin et le faire pivoter, ou par un bord et le redimensionner
-(B) Bouton droit : déplacer la caméra
- Molette : zoom avant/zoom arrière</translation>
    </message>
    <message>
        <source>Steuerung der 3D-Ansicht:

-(A) Linke Maustaste: Kamera bewegen
-(B) Rechte Maustaste: Kamera bewegen
- Mausrad: einzoomen/auszoomen

Die Darstellung zeigt eine Vorschau des Panoramas.

Sie können Korrekturen am Panorama mit den Funktionen unter &apos;Bearbeiten&apos; vornehmen oder das Panorama mittels &apos;Berechnen/Zuschneiden&apos; fertigstellen.</source>
        <translation>Commandes de la vue 3D :

-(A) Bouton gauche : déplacer la caméra
-(B) Bouton droit : déplacer la caméra
- Molette : zoom avant/zoom arrière

L&apos;affichage montre un aperçu du panorama.

Vous pouvez corriger le panorama avec les fonctions de « Modifier » ou le finaliser avec « Calculer/Recadrer ».</translation>
    </message>
    <message>
        <source>Steuerung der 2D-Ansicht:

-(A) Linke Maustaste:
Bild greifen und verschieben oder an der Ecke eines Bildes greifen und drehen
-(B) Rechte Maustaste: Ansicht scrollen</source>
        <translation>Commandes de la vue 2D :

-(A) Bouton gauche :
saisir une image et la déplacer, ou la saisir par un coin et la faire pivoter
-(B) Bouton droit : faire défiler la vue</translation>
    </message>
    <message>
        <source>Steuerung der 2D-Ansicht:

-(A) Linke Maustaste: Einzelbild auswählen
-(B) Rechte Maustaste: Ansicht scrollen</source>
        <translation>Commandes de la vue 2D :

-(A) Bouton gauche : sélectionner une image
-(B) Bouton droit : faire défiler la vue</translation>
    </message>
    <message>
        <source>Steuerung der 2D-Ansicht:

-(A) Linke Maustaste: Panorama greifen und verschieben oder drehen
-(B) Rechte Maustaste: Ansicht scrollen</source>
        <translation>Commandes de la vue 2D :

-(A) Bouton gauche : saisir le panorama et le déplacer ou le faire pivoter
-(B) Bouton droit : faire défiler la vue</translation>
    </message>
    <message>
        <source>Steuerung der 2D-Ansicht:

-(A) Linke Maustaste:
Grafik greifen und verschieben, an einer Ecke greifen und drehen oder an einer Kante greifen und die Größe ändern
-(B) Rechte Maustaste: Ansicht scrollen</source>
        <translation>Commandes de la vue 2D :

-(A) Bouton gauche :
saisir un graphique et le déplacer, le saisir par un coin et le faire pivoter, ou par un bord et le redimensionner
-(B) Bouton droit : faire défiler la vue</translation>
    </message>
    <message>
        <source>Steuerung der 2D-Ansicht:

-(A) Linke Maustaste: Ansicht scrollen
-(B) Rechte Maustaste: Ansicht scrollen

Die Darstellung zeigt eine Vorschau des Panoramas.

Sie können Korrekturen am Panorama mit den Funktionen unter &apos;Bearbeiten&apos; vornehmen oder das Panorama mittels &apos;Berechnen/Zuschneiden&apos; fertigstellen.</source>
        <translation>Commandes de la vue 2D :

-(A) Bouton gauche : faire défiler la vue
-(B) Bouton droit : faire défiler la vue

L&apos;affichage montre un aperçu du panorama.

Vous pouvez corriger le panorama avec les fonctions de « Modifier » ou le finaliser avec « Calculer/Recadrer ».</translation>
    </message>
    <message>
        <source>Die Darstellung zeigt die ausgerichteten Bilder in reduzierter Auflösung, noch nicht die endgültige Qualität des Panoramas. Diese wird erst mit &apos;Berechnen/Zuschneiden&apos; erreicht.</source>
        <translation>L&apos;affichage montre les images alignées en résolution réduite, pas encore la qualité finale du panorama. Celle-ci n&apos;est atteinte qu&apos;avec « Calculer/Recadrer ».</translation>
    </message>
    <message>
        <source>Installation möglicherweise fehlerhaft. Viewer-Dateien nicht gefunden!</source>
        <translation>L&apos;installation est peut-être endommagée. Fichiers du visualiseur introuvables !</translation>
    </message>
    <message>
        <source>Sichtfeld einstellen...</source>
        <translation>Régler le champ de vision...</translation>
    </message>
    <message>
        <source>Bilder verformen...</source>
        <translation>Déformation des images...</translation>
    </message>
    <message>
        <source>Bildüberlappungen ermitteln...</source>
        <translation>Recherche des chevauchements d&apos;images...</translation>
    </message>
    <message>
        <source>Nur sehr kleine Überlappungen gefunden!
Trotzdem versuchen Brennweite zu bestimmen?</source>
        <translation>Seuls de très petits chevauchements ont été trouvés !
Essayer quand même de déterminer la focale ?</translation>
    </message>
    <message>
        <source>Brennweite abschätzen...</source>
        <translation>Estimation de la focale...</translation>
    </message>
    <message>
        <source>[%.4f, %.4f, %.4f, %.4f, %.4f, %.4f]</source>
        <translation>[%.4f, %.4f, %.4f, %.4f, %.4f, %.4f]</translation>
    </message>
    <message>
        <source>[%.4f, %.4f, %.4f]</source>
        <translation>[%.4f, %.4f, %.4f]</translation>
    </message>
    <message>
        <source>%dx%d</source>
        <translation>%dx%d</translation>
    </message>
    <message>
        <source>%lld</source>
        <translation>%lld</translation>
    </message>
    <message>
        <source>%.2f MB</source>
        <translation>%.2f Mo</translation>
    </message>
    <message>
        <source>%.2f kB</source>
        <translation>%.2f ko</translation>
    </message>
    <message>
        <source>%.2f mm</source>
        <translation>%.2f mm</translation>
    </message>
    <message>
        <source>%.2f°</source>
        <translation>%.2f°</translation>
    </message>
    <message>
        <source>%d</source>
        <translation>%d</translation>
    </message>
    <message>
        <source>1.0:%.2f</source>
        <translation>1.0:%.2f</translation>
    </message>
    <message>
        <source>%.2f:1.0</source>
        <translation>%.2f:1.0</translation>
    </message>
    <message>
        <source>%dx%d Pixel</source>
        <translation>%dx%d pixels</translation>
    </message>
    <message>
        <source>%d Bit/Kanal</source>
        <translation>%d bits/canal</translation>
    </message>
    <message>
        <source>Der Datenträger ist voll.</source>
        <translation>Le disque est plein.</translation>
    </message>
    <message>
        <source>Der Datenträger ist schreibgeschützt.</source>
        <translation>Le disque est protégé en écriture.</translation>
    </message>
    <message>
        <source>Sie haben keine Schreibrechte in diesem Ordner.</source>
        <translation>Vous n&apos;avez pas le droit d&apos;écrire dans ce dossier.</translation>
    </message>
    <message>
        <source>Der Ordner existiert nicht.</source>
        <translation>Le dossier n&apos;existe pas.</translation>
    </message>
    <message>
        <source>Systemmeldung: %1</source>
        <translation>Message du système : %1</translation>
    </message>
    <message>
        <source>Datei: %1</source>
        <translation>Fichier : %1</translation>
    </message>
    <message>
        <source>Fehler beim Speichern! %1 von %2 Bildern wurden nicht gespeichert.</source>
        <translation>Erreur lors de l&apos;enregistrement ! %1 images sur %2 n&apos;ont pas été enregistrées.</translation>
    </message>
    <message>
        <source>Fehler beim Speichern! Das Projekt wurde nicht gespeichert.</source>
        <translation>Erreur lors de l&apos;enregistrement ! Le projet n&apos;a pas été enregistré.</translation>
    </message>
    <message>
        <source>Bei Abbruch wird nur die Berechnung in die Datei beendet: die Datei wird nicht geschrieben, eine frühere Datei dieses Namens bleibt unverändert. Das zusammengesetzte Panorama bleibt erhalten.
Wirklich abbrechen?</source>
        <translation>L&apos;annulation arrête seulement le calcul dans le fichier : le fichier n&apos;est pas écrit, un fichier antérieur de ce nom reste inchangé. Le panorama assemblé est conservé.
Vraiment annuler ?</translation>
    </message>
</context>
<context>
    <name>QTranslator</name>
    <message>
        <source>languageLocale</source>
        <translation>fr_FR</translation>
    </message>
    <message>
        <source>languageName</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>languageVersion</source>
        <translation>version3.6</translation>
    </message>
</context>
<context>
    <name>RawSettingsDialog</name>
    <message>
        <source>Einstellungen für das Importieren von RAW-Bildern</source>
        <translation>Paramètres d&apos;importation des images RAW</translation>
    </message>
    <message>
        <source>Einstellungen:</source>
        <translation>Réglages :</translation>
    </message>
    <message>
        <source>Farbtiefe:</source>
        <translation>Profondeur de couleur :</translation>
    </message>
    <message>
        <source>Kamera-Weißabgleich, falls möglich</source>
        <translation>Balance des blancs de l&apos;appareil, si possible</translation>
    </message>
    <message>
        <source>Automatischer Weißabgleich</source>
        <translation>Balance des blancs automatique</translation>
    </message>
    <message>
        <source>Helligkeit</source>
        <translation>Luminosité</translation>
    </message>
    <message>
        <source>Farbraum:</source>
        <translation>Espace colorimétrique :</translation>
    </message>
    <message>
        <source>sRGB</source>
        <translation>sRGB</translation>
    </message>
    <message>
        <source>kompatibel zu AdobeRGB (1998)</source>
        <translation>compatible AdobeRGB (1998)</translation>
    </message>
    <message>
        <source>ProPhoto RGB</source>
        <translation>ProPhoto RGB</translation>
    </message>
    <message>
        <source>Vorschau aktualisieren</source>
        <translation>Actualiser l&apos;aperçu</translation>
    </message>
    <message>
        <source>Zurücksetzen</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>16 Bit/Kanal</source>
        <translation>16 bits/canal</translation>
    </message>
    <message>
        <source>8 Bit/Kanal</source>
        <translation>8 bits/canal</translation>
    </message>
    <message>
        <source> Ansicht: 100%</source>
        <translation> Affichage : 100%</translation>
    </message>
    <message>
        <source> Ansicht: %.2f%%</source>
        <translation> Affichage : %.2f%%</translation>
    </message>
</context>
<context>
    <name>RectilinearDialog</name>
    <message>
        <source>Projektion erstellen</source>
        <translation>Créer une projection</translation>
    </message>
    <message>
        <source>Auswahl</source>
        <translation>Sélection</translation>
    </message>
    <message>
        <source>Vorschau</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>Diese Ansicht in der eingestellten Zielgröße berechnen</source>
        <translation>Calculer cette vue à la taille cible réglée</translation>
    </message>
    <message>
        <source>Bild erstellen</source>
        <translation>Créer l&apos;image</translation>
    </message>
    <message>
        <source>Planar/Perspektivisch</source>
        <translation>Plane/perspective</translation>
    </message>
    <message>
        <source>Horizontale Ausrichtung:</source>
        <translation>Direction horizontale :</translation>
    </message>
    <message>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <source>Vertikale Ausrichtung:</source>
        <translation>Direction verticale :</translation>
    </message>
    <message>
        <source>Horz. Bildwinkel (HFoV):</source>
        <translation>Champ de vision horiz. (HFoV) :</translation>
    </message>
    <message>
        <source>Nur innerhalb des gültigen Bereichs</source>
        <translation>Seulement dans la zone valide</translation>
    </message>
    <message>
        <source>Stürzende Linien vermeiden</source>
        <translation>Éviter les lignes fuyantes</translation>
    </message>
    <message>
        <source>Little Planet</source>
        <translation>Petite planète</translation>
    </message>
    <message>
        <source>Zoom:</source>
        <translation>Zoom :</translation>
    </message>
    <message>
        <source>Zielgröße</source>
        <translation>Taille cible</translation>
    </message>
    <message>
        <source>Max. Breite:</source>
        <translation>Largeur max. :</translation>
    </message>
    <message>
        <source>Pixel</source>
        <translation>pixels</translation>
    </message>
    <message>
        <source>Max. Höhe:</source>
        <translation>Hauteur max. :</translation>
    </message>
    <message>
        <source>Vorgaben...</source>
        <translation>Préréglages...</translation>
    </message>
    <message>
        <source>Interpolation:</source>
        <translation>Interpolation :</translation>
    </message>
    <message>
        <source>Bikubische Interpolation bietet eine höhere Detailschärfe im Bild</source>
        <translation>L&apos;interpolation bicubique donne des détails plus nets</translation>
    </message>
    <message>
        <source>Zuletzt verwendet</source>
        <translation>Utilisé récemment</translation>
    </message>
    <message>
        <source>Hinweis: Wählen Sie bei gedrückter Maustaste den gewünschten Bildausschnitt. Mit dem Mausrad kann in das Bild gezoomt werden (HFOV).</source>
        <translation>Remarque : sélectionnez le cadrage voulu en maintenant le bouton de la souris enfoncé. La molette zoome dans l&apos;image (HFOV).</translation>
    </message>
    <message>
        <source>Ergebnis</source>
        <translation>Résultat</translation>
    </message>
    <message>
        <source>Ansicht: 1:1</source>
        <translation>Affichage : 1:1</translation>
    </message>
    <message>
        <source>Originalgröße</source>
        <translation>Taille originale</translation>
    </message>
    <message>
        <source>Ansicht verkleinern</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>Ansicht vergrößern</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>Speichern unter...</source>
        <translation>Enregistrer sous...</translation>
    </message>
    <message>
        <source>Drucken...</source>
        <translation>Imprimer...</translation>
    </message>
    <message>
        <source>%dx%d Pixel</source>
        <translation>%dx%d pixels</translation>
    </message>
    <message>
        <source>Bilinear</source>
        <translation>Bilinéaire</translation>
    </message>
    <message>
        <source>Bikubisch (normal)</source>
        <translation>Bicubique (normale)</translation>
    </message>
    <message>
        <source>Bikubisch (schärfer)</source>
        <translation>Bicubique (plus nette)</translation>
    </message>
    <message>
        <source>Bikubisch (weicher)</source>
        <translation>Bicubique (plus douce)</translation>
    </message>
    <message>
        <source>Lanczos3 (Sinc36)</source>
        <translation>Lanczos3 (Sinc36)</translation>
    </message>
    <message>
        <source>Lanczos4 (Sinc64)</source>
        <translation>Lanczos4 (Sinc64)</translation>
    </message>
    <message>
        <source>Lanczos8 (Sinc256)</source>
        <translation>Lanczos8 (Sinc256)</translation>
    </message>
</context>
<context>
    <name>RotateDialog</name>
    <message>
        <source>Bild drehen</source>
        <translation>Faire pivoter l&apos;image</translation>
    </message>
    <message>
        <source>Winkel:</source>
        <translation>Angle :</translation>
    </message>
    <message>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <source>Ränder automatisch beschneiden</source>
        <translation>Rogner les bords automatiquement</translation>
    </message>
    <message>
        <source>Raster einblenden</source>
        <translation>Afficher la grille</translation>
    </message>
</context>
<context>
    <name>SaveBoxDialog</name>
    <message>
        <source>Als Bild speichern...</source>
        <translation>Enregistrer comme image...</translation>
    </message>
    <message>
        <source>Ausgabe</source>
        <translation>Sortie</translation>
    </message>
    <message>
        <source>Dateiname:</source>
        <translation>Nom du fichier :</translation>
    </message>
    <message>
        <source>Dateityp:</source>
        <translation>Type de fichier :</translation>
    </message>
    <message>
        <source>Optionen</source>
        <translation>Options</translation>
    </message>
</context>
<context>
    <name>SingleRowAlign</name>
    <message>
        <source>Vignettierung abschätzen...</source>
        <translation>Estimation du vignetage...</translation>
    </message>
</context>
<context>
    <name>SizeDialog</name>
    <message>
        <source>Panorama skalieren</source>
        <translation>Redimensionner le panorama</translation>
    </message>
    <message>
        <source>Neue Größe</source>
        <translation>Nouvelle taille</translation>
    </message>
    <message>
        <source>Breite</source>
        <translation>Largeur</translation>
    </message>
    <message>
        <source>x  Höhe</source>
        <translation>x  Hauteur</translation>
    </message>
    <message>
        <source>Pixel</source>
        <translation>pixels</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>Seitenverhältnis beibehalten</source>
        <translation>Conserver les proportions</translation>
    </message>
    <message>
        <source>Reale Abmessungen</source>
        <translation>Dimensions réelles</translation>
    </message>
    <message>
        <source>Bei Auflösung von</source>
        <translation>À une résolution de</translation>
    </message>
    <message>
        <source>Dpi</source>
        <translation>ppp</translation>
    </message>
    <message>
        <source>Zoll</source>
        <translation>Pouces</translation>
    </message>
</context>
<context>
    <name>SplashDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialogue</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Verwendet Qt %1, libjpeg-turbo, libpng, libtiff, LibRaw, Little CMS und Imath.
Die Lizenzen zeigt Hilfe › Über...</source>
        <translation>Utilise Qt %1, libjpeg-turbo, libpng, libtiff, LibRaw, Little CMS et Imath.
Les licences sont dans Aide › À propos...</translation>
    </message>
    <message>
        <source>Setzt Reihen überlappender Fotos zu Panoramen zusammen.</source>
        <translation>Assemble des séries de photos qui se recouvrent en panoramas.</translation>
    </message>
</context>
<context>
    <name>ThumbnailRenderer</name>
    <message>
        <source>1 Bild in 1 Reihe und 1 Spalte</source>
        <translation>1 image sur 1 rangée et 1 colonne</translation>
    </message>
    <message>
        <source>%d Bilder in 1 Reihe und %d Spalten</source>
        <translation>%d images sur 1 rangée et %d colonnes</translation>
    </message>
    <message>
        <source>%d Bilder in %d Reihen und 1 Spalte</source>
        <translation>%d images sur %d rangées et 1 colonne</translation>
    </message>
    <message>
        <source>%d Bilder in %d Reihen und %d Spalten</source>
        <translation>%d images sur %d rangées et %d colonnes</translation>
    </message>
    <message>
        <source>1 weiteres Einzelbild</source>
        <translation>1 image de plus</translation>
    </message>
    <message>
        <source>%d weitere Einzelbilder</source>
        <translation>%d images de plus</translation>
    </message>
    <message>
        <source>Nicht zugeordnete Bilder: %d</source>
        <translation>Images non attribuées : %d</translation>
    </message>
    <message>
        <source>Im Panorama enthaltene Bilder: %d -  </source>
        <translation>Images dans le panorama : %d -  </translation>
    </message>
    <message>
        <source>Mittlere Abweichung %.2f %% / Qualität der Übereinstimmung: %ls</source>
        <translation>Écart moyen %.2f %% / qualité de la correspondance : %ls</translation>
    </message>
    <message>
        <source>Sehr gut</source>
        <translation>Très bonne</translation>
    </message>
    <message>
        <source>Gut</source>
        <translation>Bonne</translation>
    </message>
    <message>
        <source>Relativ gut</source>
        <translation>Assez bonne</translation>
    </message>
    <message>
        <source>Nicht gut</source>
        <translation>Pas bonne</translation>
    </message>
    <message>
        <source>Schlecht</source>
        <translation>Mauvaise</translation>
    </message>
</context>
<context>
    <name>ToolboxAlign</name>
    <message>
        <source>Bild %d und %d:</source>
        <translation>Images %d et %d :</translation>
    </message>
</context>
<context>
    <name>ToolboxAlignMr</name>
    <message>
        <source>Bild %d:</source>
        <translation>Image %d :</translation>
    </message>
    <message>
        <source>Yaw:</source>
        <translation>Lacet :</translation>
    </message>
    <message>
        <source>Pitch:</source>
        <translation>Tangage :</translation>
    </message>
    <message>
        <source>Roll:</source>
        <translation>Roulis :</translation>
    </message>
    <message>
        <source>VP-Yaw:</source>
        <translation>Lacet PdV :</translation>
    </message>
    <message>
        <source>VP-Pitch:</source>
        <translation>Tangage PdV :</translation>
    </message>
    <message>
        <source>VP-X:</source>
        <translation>PdV X :</translation>
    </message>
    <message>
        <source>VP-Y:</source>
        <translation>PdV Y :</translation>
    </message>
    <message>
        <source>VP-Z:</source>
        <translation>PdV Z :</translation>
    </message>
</context>
<context>
    <name>ToolboxBlend</name>
    <message>
        <source>Bild %d und %d:</source>
        <translation>Images %d et %d :</translation>
    </message>
    <message>
        <source>Hinweis</source>
        <translation>Remarque</translation>
    </message>
    <message>
        <source>Soll das Überblend-Verfahren für alle Bildüberlappungen geändert werden?</source>
        <translation>Faut-il changer la méthode de fusion pour tous les recouvrements ?</translation>
    </message>
</context>
<context>
    <name>ToolboxDialog</name>
    <message>
        <source>Werkzeuge</source>
        <translation>Outils</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Vorheriges Bild/Vorherige Überlappung</source>
        <translation>Image précédente/recouvrement précédent</translation>
    </message>
    <message>
        <source>&lt;&lt;</source>
        <translation>&lt;&lt;</translation>
    </message>
    <message>
        <source>Nächstes Bild/Nächste Überlappung</source>
        <translation>Image suivante/recouvrement suivant</translation>
    </message>
    <message>
        <source>&gt;&gt;</source>
        <translation>&gt;&gt;</translation>
    </message>
    <message>
        <source>Zurücksetzen</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Fertig!</source>
        <translation>Terminé !</translation>
    </message>
    <message>
        <source>Einstellung laden</source>
        <translation>Charger un préréglage</translation>
    </message>
    <message>
        <source>Diese Einstellung speichern</source>
        <translation>Enregistrer ce préréglage</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Fenster auf-/zuklappen</source>
        <translation>Déplier/replier la fenêtre</translation>
    </message>
    <message>
        <source>Auf-/Zuklappen</source>
        <translation>Déplier/replier</translation>
    </message>
    <message>
        <source>Projektion anwenden...</source>
        <translation>Appliquer la projection...</translation>
    </message>
    <message>
        <source>Hotspots werden in interaktive Panoramen eingebettet. Ein Hotspot ist eine Grafik mit einer Verknüpfung auf eine Webseite oder ein anderes Panorama. Geben Sie als URL die Ziel-Adresse und ggf. eine kurze Beschreibung an.</source>
        <translation>Les hotspots sont intégrés aux panoramas interactifs. Un hotspot est un graphique lié à une page web ou à un autre panorama. Indiquez l&apos;adresse cible comme URL et, si besoin, une courte description.</translation>
    </message>
    <message>
        <source>Brennweite und Horizont einstellen</source>
        <translation>Régler la focale et l&apos;horizon</translation>
    </message>
    <message>
        <source>Um Bilder korrekt zusammenzufügen, müssen die Kamera-Brennweite, evtl. vorhandene Linsenverzeichnung und die Lage des Horizonts beachtet werden.</source>
        <translation>Pour assembler correctement les images, il faut tenir compte de la focale, de l&apos;éventuelle distorsion de l&apos;objectif et de la position de l&apos;horizon.</translation>
    </message>
    <message>
        <source>An Gitter ausrichten</source>
        <translation>Aligner sur une grille</translation>
    </message>
    <message>
        <source>Hier können Sie regelmäßige Anordnungen aus vielen Bildern vorsortieren, die z.B. mit einem (motorisierten) Panoramakopf erstellt wurden. Ermöglicht das Ausrichten auch dann, wenn einzelne Bilder keine Details für eine automatische Erkennung aufweisen. Hilfreich insbesondere bei Gigapixel-Panoramen.</source>
        <translation>Vous pouvez prétrier ici des dispositions régulières de nombreuses images, p. ex. prises avec une tête panoramique (motorisée). Permet l&apos;alignement même si certaines images n&apos;ont pas assez de détails pour la détection automatique. Particulièrement utile pour les panoramas gigapixels.</translation>
    </message>
    <message>
        <source>Vorgaben</source>
        <translation>Préréglages</translation>
    </message>
    <message>
        <source>Um Bilder korrekt zusammenzufügen, müssen die Kamera-Brennweite und evtl. vorhandene Linsenverzeichnung beachtet werden.</source>
        <translation>Pour assembler correctement les images, il faut tenir compte de la focale et de l&apos;éventuelle distorsion de l&apos;objectif.</translation>
    </message>
    <message>
        <source>Bildausrichtung bearbeiten</source>
        <translation>Modifier l&apos;alignement des images</translation>
    </message>
    <message>
        <source>Sie können mit der Maus ein Bild greifen und verschieben oder an den Ecken drehen.</source>
        <translation>Saisissez une image à la souris pour la déplacer, ou faites-la pivoter par les coins.</translation>
    </message>
    <message>
        <source>Sie können durch einen Mausklick den Überlappungsbereich zweier Bilder auswählen und diesen durch Ziehen mit der Maus verschieben.</source>
        <translation>Cliquez pour sélectionner la zone de recouvrement de deux images et faites-la glisser à la souris.</translation>
    </message>
    <message>
        <source>Belichtung und Weißabgleich</source>
        <translation>Exposition et balance des blancs</translation>
    </message>
    <message>
        <source>Belichtung</source>
        <translation>Exposition</translation>
    </message>
    <message>
        <source>Im oberen Teil des Fensters kann die automatische Korrektur sowie die Helligkeit des Gesamtbildes eingestellt werden. Das Gleiche ist im unteren Teil für die Einzelbilder möglich.</source>
        <translation>La partie supérieure de la fenêtre règle la correction automatique et la luminosité de l&apos;ensemble. La partie inférieure fait de même pour chaque image.</translation>
    </message>
    <message>
        <source>Fertigstellen</source>
        <translation>Finaliser</translation>
    </message>
    <message>
        <source>Panorama fertigstellen</source>
        <translation>Finaliser le panorama</translation>
    </message>
    <message>
        <source>An den Markierungslinien kann die Fläche des Bildes eingestellt werden. An den Ecken kann der Bereich gedreht werden.
Das Bild wird dann in hoher Qualität berechnet.</source>
        <translation>Les lignes de repère définissent la surface de l&apos;image, les coins permettent de la faire pivoter.
L&apos;image est ensuite calculée en haute qualité.</translation>
    </message>
    <message>
        <source>An den Markierungslinien kann die Fläche des Panoramas eingestellt werden.
Das Panoramabild wird dann in hoher Qualität berechnet.</source>
        <translation>Les lignes de repère définissent la surface du panorama.
L&apos;image panoramique est ensuite calculée en haute qualité.</translation>
    </message>
    <message>
        <source>An den Markierungslinien kann die Fläche des Panoramas eingestellt werden. An den Ecken kann der Bereich gedreht werden.
Das Panoramabild wird dann in hoher Qualität berechnet.</source>
        <translation>Les lignes de repère définissent la surface du panorama, les coins permettent de la faire pivoter.
L&apos;image panoramique est ensuite calculée en haute qualité.</translation>
    </message>
    <message>
        <source>Bild beschneiden</source>
        <translation>Recadrer l&apos;image</translation>
    </message>
    <message>
        <source>An den Markierungslinien kann die Fläche des Bildes eingestellt werden. An den Ecken kann der Bereich gedreht werden.</source>
        <translation>Les lignes de repère définissent la surface de l&apos;image, les coins permettent de la faire pivoter.</translation>
    </message>
    <message>
        <source>Hotspots bearbeiten</source>
        <translation>Modifier les hotspots</translation>
    </message>
    <message>
        <source>Horizont begradigen</source>
        <translation>Redresser l&apos;horizon</translation>
    </message>
    <message>
        <source>Sie können mit der Maus das Panorama verschieben und drehen. Bringen Sie das Panorama in eine Position, bei der alle vertikalen Elemente im Bild senkrecht verlaufen und der Horizont auf der Markierung liegt.</source>
        <translation>Déplacez et faites pivoter le panorama à la souris, jusqu&apos;à ce que tous les éléments verticaux soient droits et que l&apos;horizon repose sur le repère.</translation>
    </message>
    <message>
        <source>Grafiken einfügen</source>
        <translation>Insérer des graphiques</translation>
    </message>
    <message>
        <source>Sie können hier Bilddateien, wie z.B. Logos, in das Panoramabild einfügen. Die eingefügten Grafiken werden anschließend beim Berechnen/Zuschneiden in das Bild integriert.</source>
        <translation>Vous pouvez insérer ici des fichiers image, comme des logos, dans l&apos;image panoramique. Les graphiques insérés sont intégrés à l&apos;image lors du calcul/recadrage.</translation>
    </message>
    <message>
        <source>Detailanpassungen</source>
        <translation>Ajustement des détails</translation>
    </message>
    <message>
        <source>Korrigieren Sie Details, indem Sie eine Kachel im Überlappungsbereich markieren und die Bildteile mit der Maus zueinander verschieben. Alternativ kann mit dem Steuerkreuz im Dialog pixelgenau verschoben werden.</source>
        <translation>Corrigez les détails en sélectionnant une tuile dans la zone de recouvrement et en décalant les parties d&apos;image à la souris. La croix directionnelle de la fenêtre permet aussi un décalage au pixel près.</translation>
    </message>
    <message>
        <source>Überblendungen bearbeiten</source>
        <translation>Modifier la fusion</translation>
    </message>
    <message>
        <source>Sie können den Überblendbereich durch Ziehen der Markierungslinien verändern. Dadurch können z.B. Duplikate ausgeblendet werden, die etwa durch fahrende Autos oder laufende Personen entstehen.</source>
        <translation>Modifiez la zone de fusion en faisant glisser les lignes de repère. Vous pouvez ainsi masquer p. ex. les doublons dus à des voitures ou des passants en mouvement.</translation>
    </message>
    <message>
        <source>Hinweis</source>
        <translation>Remarque</translation>
    </message>
    <message>
        <source>Das Projektfenster dieses Schritts ist nicht mehr geöffnet. Der Schritt wird ohne Änderung geschlossen.</source>
        <translation>La fenêtre du projet de cette étape n&apos;est plus ouverte. L&apos;étape est fermée sans modification.</translation>
    </message>
    <message>
        <source>Diese Funktion ist in dieser Version nicht verfügbar.</source>
        <translation>Cette fonction n&apos;est pas disponible dans cette version.</translation>
    </message>
    <message>
        <source>Das gewählte Dateiformat kann ein Panorama dieser Größe nicht aufnehmen. Bitte wählen Sie unter „Ausgabe“ eine Bilddatei in einem anderen Format.</source>
        <translation>Le format de fichier choisi ne peut pas contenir un panorama de cette taille. Veuillez choisir sous « Sortie » un fichier image dans un autre format.</translation>
    </message>
</context>
<context>
    <name>ToolboxExposure</name>
    <message>
        <source>Weißabgleich</source>
        <translation>Balance des blancs</translation>
    </message>
</context>
<context>
    <name>ToolboxGridAlign</name>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertikal</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>Zentrieren:</source>
        <translation>Centrer :</translation>
    </message>
    <message>
        <source>Drehen:</source>
        <translation>Pivoter :</translation>
    </message>
</context>
<context>
    <name>ToolboxRender</name>
    <message>
        <source>Das Projekt enthält keine Bilder: es gibt nichts zu berechnen.</source>
        <translation>Le projet ne contient aucune image : il n&apos;y a rien à calculer.</translation>
    </message>
    <message>
        <source>Der Ausschnitt des Panoramas ist leer. Bitte ziehen Sie die Markierungslinien im Panorama auseinander.</source>
        <translation>Le cadrage du panorama est vide. Veuillez écarter les lignes de repère dans le panorama.</translation>
    </message>
    <message>
        <source>Ein Panorama dieser Größe wird direkt in eine Datei berechnet. Bitte wählen Sie unter „Ausgabe“ eine Bilddatei oder eine Webpanorama-Seite.</source>
        <translation>Un panorama de cette taille est calculé directement dans un fichier. Veuillez choisir sous « Sortie » un fichier image ou une page de panorama web.</translation>
    </message>
    <message>
        <source>Das Panorama konnte nicht berechnet werden. Bitte prüfen Sie den Ausschnitt und die Ausgabegröße und versuchen Sie es erneut.</source>
        <translation>Le panorama n&apos;a pas pu être calculé. Veuillez vérifier le cadrage et la taille de sortie, puis réessayer.</translation>
    </message>
    <message>
        <source>Das Panorama wurde nicht berechnet: das gewählte Dateiformat kann ein Bild dieser Größe nicht aufnehmen.</source>
        <translation>Le panorama n&apos;a pas été calculé : le format de fichier choisi ne peut pas contenir une image de cette taille.</translation>
    </message>
    <message>
        <source>Hinweis</source>
        <translation>Remarque</translation>
    </message>
    <message>
        <source>Der Abbruch kam zu spät: die Datei %1 war schon vollständig geschrieben und wurde gespeichert.</source>
        <translation>L&apos;annulation est arrivée trop tard : le fichier %1 était déjà entièrement écrit et a été enregistré.</translation>
    </message>
    <message>
        <source>Die Berechnung wurde abgebrochen. Die Datei %1 wurde nicht geschrieben; eine frühere Datei dieses Namens bleibt unverändert.</source>
        <translation>Le calcul a été annulé. Le fichier %1 n&apos;a pas été écrit ; un fichier antérieur de ce nom reste inchangé.</translation>
    </message>
    <message>
        <source>Das Panorama wurde in die Datei %1 geschrieben.</source>
        <translation>Le panorama a été écrit dans le fichier %1.</translation>
    </message>
    <message>
        <source>Temporäre Dateien</source>
        <translation>Fichiers temporaires</translation>
    </message>
    <message>
        <source>Ausgabedatei und temporäre Dateien</source>
        <translation>Fichier de sortie et fichiers temporaires</translation>
    </message>
    <message>
        <source>Ausgabedatei</source>
        <translation>Fichier de sortie</translation>
    </message>
    <message>
        <source>%1 in %2: ungefähr %3 MB benötigt, %4 MB frei.</source>
        <translation>%1 dans %2 : environ %3 Mo nécessaires, %4 Mo libres.</translation>
    </message>
    <message>
        <source>Für diese Berechnung ist möglicherweise nicht genug Platz:
%1

Eine vorhandene Datei wird erst ersetzt, wenn die neue vollständig geschrieben ist. Trotzdem berechnen?</source>
        <translation>L&apos;espace disponible ne suffit peut-être pas pour ce calcul :
%1

Un fichier existant n&apos;est remplacé que lorsque le nouveau est entièrement écrit. Calculer quand même ?</translation>
    </message>
    <message>
        <source>Unzureichender Speicherplatz</source>
        <translation>Espace disque insuffisant</translation>
    </message>
</context>
<context>
    <name>UpdateCheckDlg</name>
    <message>
        <source>Neue Version verfügbar</source>
        <translation>Nouvelle version disponible</translation>
    </message>
    <message>
        <source>&lt;font color=&quot;blue&quot;&gt;&lt;a href=&quot;#&quot;&gt;Update-Information...&lt;/a&gt;&lt;/font&gt;</source>
        <translation>&lt;font color=&quot;blue&quot;&gt;&lt;a href=&quot;#&quot;&gt;Informations de mise à jour...&lt;/a&gt;&lt;/font&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&quot;blue&quot;&gt;&lt;a href=&quot;#&quot;&gt;Schließen&lt;/a&gt;&lt;/font&gt;</source>
        <translation>&lt;font color=&quot;blue&quot;&gt;&lt;a href=&quot;#&quot;&gt;Fermer&lt;/a&gt;&lt;/font&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&quot;blue&quot;&gt;&lt;a href=&quot;#&quot;&gt;Zur Download-Seite...&lt;/a&gt;&lt;/font&gt;</source>
        <translation>&lt;font color=&quot;blue&quot;&gt;&lt;a href=&quot;#&quot;&gt;Page de téléchargement...&lt;/a&gt;&lt;/font&gt;</translation>
    </message>
</context>
<context>
    <name>ZentrelQT</name>
    <message>
        <source>Übersicht - Bei gedrückter linker Maustaste im Bild navigieren</source>
        <translation>Vue d&apos;ensemble - naviguez dans l&apos;image bouton gauche enfoncé</translation>
    </message>
</context>
<context>
    <name>ZentrelQTClass</name>
    <message>
        <source>Datei</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Import/Export</source>
        <translation>Import/Export</translation>
    </message>
    <message>
        <source>Einzelbilder exportieren</source>
        <translation>Exporter les images</translation>
    </message>
    <message>
        <source>Ansicht</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Arbeitsfläche</source>
        <translation>Zone de travail</translation>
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
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Optimieren</source>
        <translation>Optimiser</translation>
    </message>
    <message>
        <source>Fenster</source>
        <translation>Fenêtre</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Neues Projekt</source>
        <translation>Nouveau projet</translation>
    </message>
    <message>
        <source>Projekt öffnen...</source>
        <translation>Ouvrir un projet...</translation>
    </message>
    <message>
        <source>Projekt speichern</source>
        <translation>Enregistrer le projet</translation>
    </message>
    <message>
        <source>Projekt speichern unter...</source>
        <translation>Enregistrer le projet sous...</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Bilder importieren...</source>
        <translation>Importer des images...</translation>
    </message>
    <message>
        <source>Als Bild speichern unter...</source>
        <translation>Enregistrer comme image...</translation>
    </message>
    <message>
        <source>Als interaktives Panorama/Zoom Bild speichern unter...</source>
        <translation>Enregistrer comme panorama interactif/image zoom...</translation>
    </message>
    <message>
        <source>Panoramabild importieren...</source>
        <translation>Importer une image panoramique...</translation>
    </message>
    <message>
        <source>Im PSD-Format mit Ebenen...</source>
        <translation>Au format PSD avec calques...</translation>
    </message>
    <message>
        <source>Als Folge von TIFF-Dateien...</source>
        <translation>En série de fichiers TIFF...</translation>
    </message>
    <message>
        <source>Als Multipage-TIFF...</source>
        <translation>En TIFF multipage...</translation>
    </message>
    <message>
        <source>Panorama drucken...</source>
        <translation>Imprimer le panorama...</translation>
    </message>
    <message>
        <source>Einstellungen...</source>
        <translation>Préférences...</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Vergrößern</source>
        <translation>Agrandir</translation>
    </message>
    <message>
        <source>Verkleinern</source>
        <translation>Réduire</translation>
    </message>
    <message>
        <source>Originalgröße</source>
        <translation>Taille originale</translation>
    </message>
    <message>
        <source>weiß</source>
        <translation>blanc</translation>
    </message>
    <message>
        <source>dunkelgrau</source>
        <translation>gris foncé</translation>
    </message>
    <message>
        <source>schwarz</source>
        <translation>noir</translation>
    </message>
    <message>
        <source>hell</source>
        <translation>clair</translation>
    </message>
    <message>
        <source>dunkel</source>
        <translation>sombre</translation>
    </message>
    <message>
        <source>Bildnummern anzeigen</source>
        <translation>Afficher les numéros d&apos;image</translation>
    </message>
    <message>
        <source>Gitternetz anzeigen</source>
        <translation>Afficher la grille</translation>
    </message>
    <message>
        <source>Hotspots anzeigen</source>
        <translation>Afficher les hotspots</translation>
    </message>
    <message>
        <source>Einzelbilder-Verwaltung</source>
        <translation>Gestion des images</translation>
    </message>
    <message>
        <source>Alle auswählen</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Auswahl aufheben</source>
        <translation>Désélectionner</translation>
    </message>
    <message>
        <source>Reihenfolge umkehren</source>
        <translation>Inverser l&apos;ordre</translation>
    </message>
    <message>
        <source>Nach rechts drehen</source>
        <translation>Pivoter à droite</translation>
    </message>
    <message>
        <source>180° drehen</source>
        <translation>Pivoter de 180°</translation>
    </message>
    <message>
        <source>Nach links drehen</source>
        <translation>Pivoter à gauche</translation>
    </message>
    <message>
        <source>Aktuelles Bild frei drehen...</source>
        <translation>Rotation libre de l&apos;image...</translation>
    </message>
    <message>
        <source>Aktuelles Bild beschneiden...</source>
        <translation>Recadrer l&apos;image...</translation>
    </message>
    <message>
        <source>Aktuelles Bild maskieren...</source>
        <translation>Masquer l&apos;image...</translation>
    </message>
    <message>
        <source>Eigenschaften aktuelles Bild</source>
        <translation>Propriétés de l&apos;image</translation>
    </message>
    <message>
        <source>Originale wiederherstellen</source>
        <translation>Restaurer les originaux</translation>
    </message>
    <message>
        <source>Ausgewählte Bilder ersetzen...</source>
        <translation>Remplacer les images sélectionnées...</translation>
    </message>
    <message>
        <source>Ausgewählte Bilder entfernen</source>
        <translation>Supprimer les images sélectionnées</translation>
    </message>
    <message>
        <source>Vorgaben</source>
        <translation>Préréglages</translation>
    </message>
    <message>
        <source>(Teil-)Panorama ausrichten</source>
        <translation>Aligner le panorama (partiel)</translation>
    </message>
    <message>
        <source>360°-Panorama ausrichten</source>
        <translation>Aligner le panorama 360°</translation>
    </message>
    <message>
        <source>Berechnen/Zuschneiden</source>
        <translation>Calculer/Recadrer</translation>
    </message>
    <message>
        <source>Skalieren</source>
        <translation>Redimensionner</translation>
    </message>
    <message>
        <source>Hotspots</source>
        <translation>Hotspots</translation>
    </message>
    <message>
        <source>Projektion erstellen</source>
        <translation>Créer une projection</translation>
    </message>
    <message>
        <source>Komplett zurücksetzen</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Standort bearbeiten</source>
        <translation>Modifier l&apos;emplacement</translation>
    </message>
    <message>
        <source>Eigenschaften Panorama</source>
        <translation>Propriétés du panorama</translation>
    </message>
    <message>
        <source>Vorgaben/Brennweite ändern...</source>
        <translation>Modifier préréglages/focale...</translation>
    </message>
    <message>
        <source>Maskierung bearbeiten...</source>
        <translation>Modifier les masques...</translation>
    </message>
    <message>
        <source>Kontrollpunkte bearbeiten...</source>
        <translation>Modifier les points de contrôle...</translation>
    </message>
    <message>
        <source>Bildausrichtung ändern...</source>
        <translation>Modifier l&apos;alignement...</translation>
    </message>
    <message>
        <source>Detailanpassungen ändern...</source>
        <translation>Modifier les ajustements de détail...</translation>
    </message>
    <message>
        <source>Überblendungen ändern...</source>
        <translation>Modifier les fondus...</translation>
    </message>
    <message>
        <source>Belichtungskorrektur ändern...</source>
        <translation>Modifier la correction d&apos;exposition...</translation>
    </message>
    <message>
        <source>Horizont begradigen...</source>
        <translation>Redresser l&apos;horizon...</translation>
    </message>
    <message>
        <source>Grafik einfügen...</source>
        <translation>Insérer un graphique...</translation>
    </message>
    <message>
        <source>Überlappend</source>
        <translation>En cascade</translation>
    </message>
    <message>
        <source>Nebeneinander</source>
        <translation>Mosaïque</translation>
    </message>
    <message>
        <source>Alle minimieren</source>
        <translation>Tout réduire</translation>
    </message>
    <message>
        <source>Handbuch öffnen</source>
        <translation>Ouvrir le manuel</translation>
    </message>
    <message>
        <source>Dokumentation Zentrel Viewer öffnen</source>
        <translation>Ouvrir la documentation Zentrel Viewer</translation>
    </message>
    <message>
        <source>Auf Updates prüfen...</source>
        <translation>Rechercher des mises à jour...</translation>
    </message>
    <message>
        <source>Über...</source>
        <translation>À propos...</translation>
    </message>
    <message>
        <source>Hinzufügen</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Nach links/oben verschieben</source>
        <translation>Déplacer à gauche/en haut</translation>
    </message>
    <message>
        <source>Nach rechts/unten verschieben</source>
        <translation>Déplacer à droite/en bas</translation>
    </message>
    <message>
        <source>Importieren...</source>
        <translation>Importer...</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>Zentrel</source>
        <translation>Zentrel</translation>
    </message>
    <message>
        <source>Einzelbilder des Panoramas zur Nachbearbeitung speichern</source>
        <translation>Enregistrer les images du panorama pour les retoucher</translation>
    </message>
    <message>
        <source>Einzelbilder bearbeiten</source>
        <translation>Modifier les images</translation>
    </message>
    <message>
        <source>2. Schritt: Einzelbilder anordnen, drehen, vorbereiten...</source>
        <translation>Étape 2 : organiser, pivoter et préparer les images...</translation>
    </message>
    <message>
        <source>Korrekturen am Panorama vornehmen</source>
        <translation>Apporter des corrections au panorama</translation>
    </message>
    <message>
        <source>Manuelles Bearbeiten des Panoramas</source>
        <translation>Retouche manuelle du panorama</translation>
    </message>
    <message>
        <source>Bildqualität verbessern</source>
        <translation>Améliorer la qualité de l&apos;image</translation>
    </message>
    <message>
        <source>Filter zur Verbesserung von Bildfarben und -schärfe</source>
        <translation>Filtres pour améliorer les couleurs et la netteté</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>toolBar</translation>
    </message>
    <message>
        <source>Neues Panorama-Projekt erstellen</source>
        <translation>Créer un nouveau projet panoramique</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>Vorhandenes Panorama-Projekt öffnen</source>
        <translation>Ouvrir un projet panoramique existant</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Aktuelles Projekt speichern</source>
        <translation>Enregistrer le projet actuel</translation>
    </message>
    <message>
        <source>Aktuelles Zentrel-Projekt für spätere Bearbeitung speichern</source>
        <translation>Enregistrer le projet Zentrel actuel pour le modifier plus tard</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Aktuelles Zentrel-Projekt unter neuem Namen speichern</source>
        <translation>Enregistrer le projet Zentrel actuel sous un nouveau nom</translation>
    </message>
    <message>
        <source>Ctrl+U</source>
        <translation>Ctrl+U</translation>
    </message>
    <message>
        <source>Aktuelles Projekt schließen</source>
        <translation>Fermer le projet actuel</translation>
    </message>
    <message>
        <source>Einzelbilder für das Panorama laden</source>
        <translation>Charger les images du panorama</translation>
    </message>
    <message>
        <source>1. Schritt: Einzelbilder in das Panoramaprojekt laden</source>
        <translation>Étape 1 : charger les images dans le projet panoramique</translation>
    </message>
    <message>
        <source>Ctrl+I</source>
        <translation>Ctrl+I</translation>
    </message>
    <message>
        <source>Panorama als Bild speichern</source>
        <translation>Enregistrer le panorama comme image</translation>
    </message>
    <message>
        <source>Ctrl+J</source>
        <translation>Ctrl+J</translation>
    </message>
    <message>
        <source>Bild zur interaktiven 2D- oder 3D-Darstellung mit dem &apos;Zentrel Viewer&apos; speichern</source>
        <translation>Enregistrer l&apos;image pour un affichage interactif 2D ou 3D avec le « Zentrel Viewer »</translation>
    </message>
    <message>
        <source>Als Bildschirmschoner/.EXE speichern unter...</source>
        <translation>Enregistrer comme économiseur d&apos;écran/.EXE...</translation>
    </message>
    <message>
        <source>Panorama als Bildschirmschoner oder selbstlaufendes Programm speichern</source>
        <translation>Enregistrer le panorama comme économiseur d&apos;écran ou programme autonome</translation>
    </message>
    <message>
        <source>Vistrum-Upload</source>
        <translation>Envoi vers Vistrum</translation>
    </message>
    <message>
        <source>Bestehendes Panoramabild öffnen</source>
        <translation>Ouvrir une image panoramique existante</translation>
    </message>
    <message>
        <source>Panorama drucken</source>
        <translation>Imprimer le panorama</translation>
    </message>
    <message>
        <source>Panoramabild auf einer oder mehreren Seiten drucken</source>
        <translation>Imprimer l&apos;image panoramique sur une ou plusieurs pages</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Programmeinstellungen ändern</source>
        <translation>Modifier les paramètres du programme</translation>
    </message>
    <message>
        <source>Programm beenden</source>
        <translation>Quitter le programme</translation>
    </message>
    <message>
        <source>Ansicht vergrößern</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Ansicht verkleinern</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Ansicht in Originalgröße</source>
        <translation>Affichage en taille originale</translation>
    </message>
    <message>
        <source>F8</source>
        <translation>F8</translation>
    </message>
    <message>
        <source>Uebersicht</source>
        <translation>Vue d&apos;ensemble</translation>
    </message>
    <message>
        <source>Übersicht anzeigen</source>
        <translation>Afficher la vue d&apos;ensemble</translation>
    </message>
    <message>
        <source>Hotspots permanent anzeigen</source>
        <translation>Afficher les hotspots en permanence</translation>
    </message>
    <message>
        <source>Einzelbilder verwalten</source>
        <translation>Gérer les images</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation>Ctrl+M</translation>
    </message>
    <message>
        <source>Alle Einzelbilder auswählen</source>
        <translation>Sélectionner toutes les images</translation>
    </message>
    <message>
        <source>Ctrl+A</source>
        <translation>Ctrl+A</translation>
    </message>
    <message>
        <source>Vorhandene Auswahl von Bildern aufheben</source>
        <translation>Annuler la sélection d&apos;images actuelle</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation>Ctrl+B</translation>
    </message>
    <message>
        <source>Reihenfolge der Bilder umkehren</source>
        <translation>Inverser l&apos;ordre des images</translation>
    </message>
    <message>
        <source>Ctrl+T</source>
        <translation>Ctrl+T</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
    <message>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>Aktuell ausgewähltes Bild um beliebigen Winkel drehen</source>
        <translation>Faire pivoter l&apos;image sélectionnée d&apos;un angle quelconque</translation>
    </message>
    <message>
        <source>Aktuell ausgewähltes Bild beschneiden</source>
        <translation>Recadrer l&apos;image sélectionnée</translation>
    </message>
    <message>
        <source>Mit einer Maskierung können Bereiche von Bildern vom Panorama ausgeschlossen werden</source>
        <translation>Un masque exclut des zones d&apos;images du panorama</translation>
    </message>
    <message>
        <source>Im Explorer zeigen</source>
        <translation>Afficher dans le Finder</translation>
    </message>
    <message>
        <source>Enthaltenden Ordner öffnen</source>
        <translation>Ouvrir le dossier parent</translation>
    </message>
    <message>
        <source>Informationen über aktuelles Bild anzeigen</source>
        <translation>Afficher les informations sur l&apos;image actuelle</translation>
    </message>
    <message>
        <source>Originale aller Einzelbilder nochmal laden</source>
        <translation>Recharger les originaux de toutes les images</translation>
    </message>
    <message>
        <source>Ersetzen</source>
        <translation>Remplacer</translation>
    </message>
    <message>
        <source>Ausgewählte Bilder durch andere Bilder ersetzen unter Beibehaltung aller Parameter</source>
        <translation>Remplacer les images sélectionnées par d&apos;autres images en conservant tous les paramètres</translation>
    </message>
    <message>
        <source>Ctrl+H</source>
        <translation>Ctrl+H</translation>
    </message>
    <message>
        <source>Entfernen</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Ausgewählte Bilder aus Projekt entfernen</source>
        <translation>Retirer les images sélectionnées du projet</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>Kamerabrennweite und Horizont vorgeben</source>
        <translation>Indiquer la focale et l&apos;horizon</translation>
    </message>
    <message>
        <source>3. Schritt: Angaben über die Kamera, die Brennweite und den Horizont in den Bildern vorgeben</source>
        <translation>Étape 3 : indiquer l&apos;appareil, la focale et l&apos;horizon des images</translation>
    </message>
    <message>
        <source>F2</source>
        <translation>F2</translation>
    </message>
    <message>
        <source>Bilder eines einreihigen (Teil-)Panoramas ausrichten</source>
        <translation>Aligner les images d&apos;un panorama (partiel) à une rangée</translation>
    </message>
    <message>
        <source>F3</source>
        <translation>F3</translation>
    </message>
    <message>
        <source>Bilder eines einreihigen 360°-Panoramas ausrichten</source>
        <translation>Aligner les images d&apos;un panorama à 360° à une rangée</translation>
    </message>
    <message>
        <source>F4</source>
        <translation>F4</translation>
    </message>
    <message>
        <source>Panoramabild in hoher Qualität berechnen</source>
        <translation>Calculer l&apos;image panoramique en haute qualité</translation>
    </message>
    <message>
        <source>Panoramabild in hoher Qualität berechnen und zuschneiden</source>
        <translation>Calculer l&apos;image panoramique en haute qualité et la recadrer</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Größe des Panoramas ändern</source>
        <translation>Modifier la taille du panorama</translation>
    </message>
    <message>
        <source>Pixelgröße des Panoramabildes verändern</source>
        <translation>Modifier la taille en pixels de l&apos;image panoramique</translation>
    </message>
    <message>
        <source>F6</source>
        <translation>F6</translation>
    </message>
    <message>
        <source>Verknüpfungen ins Panorama einfügen</source>
        <translation>Insérer des liens dans le panorama</translation>
    </message>
    <message>
        <source>Verknüpfungen zu Internetseiten mit Informationen oder zu weiteren Panoramen einfügen</source>
        <translation>Insérer des liens vers des pages web d&apos;information ou d&apos;autres panoramas</translation>
    </message>
    <message>
        <source>F7</source>
        <translation>F7</translation>
    </message>
    <message>
        <source>Planare/perspektivische oder &quot;Little Planet&quot;-Projektionen erstellen</source>
        <translation>Créer des projections plane/perspective ou « petite planète »</translation>
    </message>
    <message>
        <source>Panorama verwerfen und Einzelbilder wiederherstellen</source>
        <translation>Abandonner le panorama et restaurer les images</translation>
    </message>
    <message>
        <source>Ortsinformation und Orientierung des Panoramas bearbeiten</source>
        <translation>Modifier le lieu et l&apos;orientation du panorama</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Informationen über das Panoramabild anzeigen</source>
        <translation>Afficher les informations sur l&apos;image panoramique</translation>
    </message>
    <message>
        <source>Falls die Bilder falsch entzerrt oder fehlerhaft ausgerichtet sind</source>
        <translation>Si les images sont mal corrigées ou mal alignées</translation>
    </message>
    <message>
        <source>Bildverknüpfungen durch Ändern der Kontrollpunkte bearbeiten</source>
        <translation>Modifier les liens entre images en changeant les points de contrôle</translation>
    </message>
    <message>
        <source>Bildausrichtung ändern</source>
        <translation>Modifier l&apos;alignement des images</translation>
    </message>
    <message>
        <source>Falls die Lage von Bildern zueinander nicht korrekt ist</source>
        <translation>Si la position relative des images n&apos;est pas correcte</translation>
    </message>
    <message>
        <source>Falls Details im Überlappungsbereich nicht übereinstimmen</source>
        <translation>Si des détails ne concordent pas dans la zone de recouvrement</translation>
    </message>
    <message>
        <source>Überblendbereich zweier Bilder verändern</source>
        <translation>Modifier la zone de fusion de deux images</translation>
    </message>
    <message>
        <source>Belichtungskorrektur anpassen</source>
        <translation>Ajuster la correction de l&apos;exposition</translation>
    </message>
    <message>
        <source>Lage der Bilder bearbeiten, falls der Horizont nicht waagerecht verläuft</source>
        <translation>Modifier la position des images si l&apos;horizon n&apos;est pas horizontal</translation>
    </message>
    <message>
        <source>Grafiken in das Panoramabild einfügen</source>
        <translation>Insérer des graphiques dans l&apos;image panoramique</translation>
    </message>
    <message>
        <source>Zeigt Fenster überlappend an</source>
        <translation>Affiche les fenêtres en cascade</translation>
    </message>
    <message>
        <source>Ordnet Fenster nebeneinander an</source>
        <translation>Dispose les fenêtres côte à côte</translation>
    </message>
    <message>
        <source>Alle Fenster minimieren</source>
        <translation>Réduire toutes les fenêtres</translation>
    </message>
    <message>
        <source>PDF-Handbuch öffnen</source>
        <translation>Ouvrir le manuel PDF</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>Dokumentation zum Zentrel Viewer öffnen</source>
        <translation>Ouvrir la documentation du Zentrel Viewer</translation>
    </message>
    <message>
        <source>Technische Dokumentation zum Zentrel Viewer öffnen</source>
        <translation>Ouvrir la documentation technique du Zentrel Viewer</translation>
    </message>
    <message>
        <source>Über</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Eigenschaften aktuelles Bild / Panorama</source>
        <translation>Propriétés de l&apos;image / du panorama actuel</translation>
    </message>
    <message>
        <source>Einzelbilder zum Panorama hinzufügen</source>
        <translation>Ajouter des images au panorama</translation>
    </message>
    <message>
        <source>Nach oben</source>
        <translation>Monter</translation>
    </message>
    <message>
        <source>Ausgewählte Bilder in der Anordnung nach oben/links verschieben</source>
        <translation>Déplacer les images sélectionnées vers le haut/la gauche</translation>
    </message>
    <message>
        <source>Nach unten</source>
        <translation>Descendre</translation>
    </message>
    <message>
        <source>Ausgewählte Bilder in der Anordnung nach unten/rechts verschieben</source>
        <translation>Déplacer les images sélectionnées vers le bas/la droite</translation>
    </message>
    <message>
        <source>F10</source>
        <translation>F10</translation>
    </message>
</context>
<context>
    <name>alignMrWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Aktuelles Bild</source>
        <translation>Image actuelle</translation>
    </message>
    <message>
        <source>Bild x:</source>
        <translation>Image x :</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>Position :</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color: #303030;&quot; href=&quot;#yaw&quot;&gt;Yaw:&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color: #303030;&quot; href=&quot;#yaw&quot;&gt;Lacet :&lt;/a&gt;</translation>
    </message>
    <message>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color: #303030;&quot; href=&quot;#pitch&quot;&gt;Pitch:&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color: #303030;&quot; href=&quot;#pitch&quot;&gt;Tangage :&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color: #303030;&quot; href=&quot;#roll&quot;&gt;Roll:&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color: #303030;&quot; href=&quot;#roll&quot;&gt;Roulis :&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Erweitert</source>
        <translation>Avancé</translation>
    </message>
    <message>
        <source>Viewpoint-Korrektur:</source>
        <translation>Correction du point de vue :</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color: #303030;&quot; href=&quot;#vpyaw&quot;&gt;VP-Yaw:&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color: #303030;&quot; href=&quot;#vpyaw&quot;&gt;Lacet PdV :&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color: #303030;&quot; href=&quot;#vppitch&quot;&gt;VP-Pitch:&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color: #303030;&quot; href=&quot;#vppitch&quot;&gt;Tangage PdV :&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color: #303030;&quot; href=&quot;#vpx&quot;&gt;VP-X:&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color: #303030;&quot; href=&quot;#vpx&quot;&gt;PdV X :&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color: #303030;&quot; href=&quot;#vpy&quot;&gt;VP-Y:&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color: #303030;&quot; href=&quot;#vpy&quot;&gt;PdV Y :&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color: #303030;&quot; href=&quot;#vpz&quot;&gt;VP-Z:&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color: #303030;&quot; href=&quot;#vpz&quot;&gt;PdV Z :&lt;/a&gt;</translation>
    </message>
</context>
<context>
    <name>alignWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Aktuelle Überlappung</source>
        <translation>Recouvrement actuel</translation>
    </message>
    <message>
        <source>Bild x und y:</source>
        <translation>Images x et y :</translation>
    </message>
    <message>
        <source>Horizontal:</source>
        <translation>Horizontal :</translation>
    </message>
    <message>
        <source>Vertikal:</source>
        <translation>Vertical :</translation>
    </message>
</context>
<context>
    <name>blendWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Aktuelle Überlappung</source>
        <translation>Recouvrement actuel</translation>
    </message>
    <message>
        <source>Bild x und y:</source>
        <translation>Images x et y :</translation>
    </message>
    <message>
        <source>Breite Überblendung (%):</source>
        <translation>Largeur de fusion (%) :</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Position Überblendung:</source>
        <translation>Position de la fusion :</translation>
    </message>
    <message>
        <source>Das Standardvefahren bietet ein hochwertiges und sehr schnelles Überblenden, das adaptive Verfahren analysisiert den Bildinhalt und vermeidet Fehler bei bewegten Objekten (Geisterbilder)</source>
        <translation>La méthode standard fusionne très vite et avec une grande qualité ; la méthode adaptative analyse le contenu de l&apos;image et évite les défauts dus aux objets en mouvement (images fantômes)</translation>
    </message>
    <message>
        <source>Überblenden:</source>
        <translation>Fusion :</translation>
    </message>
    <message>
        <source>Das Standardverfahren bietet ein hochwertiges und schnelles Überblenden, das adaptive Verfahren analysiert den Bildinhalt und vermeidet Fehler bei bewegten Objekten (Geisterbilder)</source>
        <translation>La méthode standard fusionne vite et avec une grande qualité ; la méthode adaptative analyse le contenu de l&apos;image et évite les défauts dus aux objets en mouvement (images fantômes)</translation>
    </message>
    <message>
        <source>Statisches Multiband (Standard)</source>
        <translation>Multibande statique (standard)</translation>
    </message>
    <message>
        <source>Adaptives Multiband (Anti-Ghost)</source>
        <translation>Multibande anti-fantôme</translation>
    </message>
</context>
<context>
    <name>detailsWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Details bearbeiten</source>
        <translation>Modifier les détails</translation>
    </message>
    <message>
        <source>Kachel verschieben:</source>
        <translation>Décaler la tuile :</translation>
    </message>
    <message>
        <source>Bild 1 und 2, Kachel 1</source>
        <translation>Images 1 et 2, tuile 1</translation>
    </message>
    <message>
        <source>Vorherige Kachel</source>
        <translation>Tuile précédente</translation>
    </message>
    <message>
        <source>Vorherige</source>
        <translation>Précédente</translation>
    </message>
    <message>
        <source>Nächste Kachel</source>
        <translation>Tuile suivante</translation>
    </message>
    <message>
        <source>Nächste</source>
        <translation>Suivante</translation>
    </message>
    <message>
        <source>Offset X: 0 Y: 0 Pixel</source>
        <translation>Décalage X : 0 Y : 0 pixels</translation>
    </message>
    <message>
        <source>Alle Kacheln auf Nullstellung setzen</source>
        <translation>Mettre toutes les tuiles à zéro</translation>
    </message>
    <message>
        <source>Alle Kacheln auf 0/0</source>
        <translation>Toutes les tuiles à 0/0</translation>
    </message>
    <message>
        <source>Alle Kacheln in aktueller Überlappung auf Ausgangsposition zurücksetzen</source>
        <translation>Remettre toutes les tuiles du recouvrement actuel à leur position de départ</translation>
    </message>
    <message>
        <source>Kacheln zurücksetzen</source>
        <translation>Réinitialiser les tuiles</translation>
    </message>
    <message>
        <source>Differenz-Ansicht zeigen</source>
        <translation>Afficher la vue des différences</translation>
    </message>
    <message>
        <source>Kachelpaar vertikal zueinander verschieben</source>
        <translation>Décaler la paire de tuiles verticalement</translation>
    </message>
    <message>
        <source>Position des aktuellen Kachelpaares zurücksetzen</source>
        <translation>Réinitialiser la position de la paire de tuiles actuelle</translation>
    </message>
    <message>
        <source>Kachelpaar horizontal zueinander verschieben</source>
        <translation>Décaler la paire de tuiles horizontalement</translation>
    </message>
</context>
<context>
    <name>exposureWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Belichtung</source>
        <translation>Exposition</translation>
    </message>
    <message>
        <source>Belichtungskorrektur Panorama</source>
        <translation>Correction de l&apos;exposition du panorama</translation>
    </message>
    <message>
        <source>Automatische Korrektur</source>
        <translation>Correction automatique</translation>
    </message>
    <message>
        <source>Korrekturstärke</source>
        <translation>Intensité de la correction</translation>
    </message>
    <message>
        <source>Gesamthelligkeit</source>
        <translation>Luminosité globale</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source> EV</source>
        <translation> IL</translation>
    </message>
    <message>
        <source>Belichtungsabgleich der Einzelbilder</source>
        <translation>Harmonisation de l&apos;exposition des images</translation>
    </message>
    <message>
        <source>Automatisches Abgleichen</source>
        <translation>Harmonisation automatique</translation>
    </message>
    <message>
        <source>Bild 1</source>
        <translation>Image 1</translation>
    </message>
    <message>
        <source>Helligkeit des Einzelbildes</source>
        <translation>Luminosité de l&apos;image</translation>
    </message>
    <message>
        <source>Weißabgleich</source>
        <translation>Balance des blancs</translation>
    </message>
    <message>
        <source>Weißabgleich Panorama</source>
        <translation>Balance des blancs du panorama</translation>
    </message>
    <message>
        <source>Rot:</source>
        <translation>Rouge :</translation>
    </message>
    <message>
        <source>Blau:</source>
        <translation>Bleu :</translation>
    </message>
    <message>
        <source>Weißabgleich der Einzelbilder</source>
        <translation>Balance des blancs des images</translation>
    </message>
    <message>
        <source>Bildrahmen ausblenden</source>
        <translation>Masquer les cadres des images</translation>
    </message>
</context>
<context>
    <name>focalWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Brennweite (35mm-Kleinbild-Äquivalent)</source>
        <translation>Focale (équivalent 35 mm)</translation>
    </message>
    <message>
        <source>Brennweite:</source>
        <translation>Focale :</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>±</source>
        <translation>±</translation>
    </message>
    <message>
        <source>Suchbereich um geschätzte Brennweite</source>
        <translation>Plage de recherche autour de la focale estimée</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>Es wird die Brennweite aus den EXIF-Daten der Kamera verwendet.</source>
        <translation>La focale des données EXIF de l&apos;appareil est utilisée.</translation>
    </message>
    <message>
        <source>Exif-Brennweite verwenden</source>
        <translation>Utiliser la focale EXIF</translation>
    </message>
    <message>
        <source>Brennweite unbekannt (Automatik)</source>
        <translation>Focale inconnue (automatique)</translation>
    </message>
    <message>
        <source>Brennweite geschätzt</source>
        <translation>Focale estimée</translation>
    </message>
    <message>
        <source>Genaue Brennweite bekannt</source>
        <translation>Focale exacte connue</translation>
    </message>
    <message>
        <source>Horizontales Sichtfeld (Field-of-View)</source>
        <translation>Champ de vision horizontal</translation>
    </message>
    <message>
        <source>( HFOV: - )</source>
        <translation>( champ H. : - )</translation>
    </message>
    <message>
        <source>Aus den Bildern geschätzt: Die Exif-Daten nennen keine Brennweite.</source>
        <translation>Estimée d&apos;après les photos : leurs données EXIF n&apos;indiquent aucune focale.</translation>
    </message>
    <message>
        <source>Kamera und Objektiv</source>
        <translation>Appareil et objectif</translation>
    </message>
    <message>
        <source>Kameratyp bzw. das Filmformat einstellen</source>
        <translation>Régler le type d&apos;appareil ou le format de film</translation>
    </message>
    <message>
        <source>Filmgröße:</source>
        <translation>Format du film :</translation>
    </message>
    <message>
        <source>Daten dieser Kamera in Datenbank eintragen. So kann zur Berechnung die EXIF-Brennweite verwendet werden.</source>
        <translation>Ajouter les données de cet appareil à la base, afin que la focale EXIF puisse servir au calcul.</translation>
    </message>
    <message>
        <source>Neue Kamera...</source>
        <translation>Ajouter...</translation>
    </message>
    <message>
        <source>Breite des Films</source>
        <translation>Largeur du film</translation>
    </message>
    <message>
        <source>Höhe des Films</source>
        <translation>Hauteur du film</translation>
    </message>
    <message>
        <source>x</source>
        <translation>x</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Faktor einer Zusatzlinse manuell eingeben. Markieren falls dies nicht in EXIF-Brennweite berücksichtigt wird.</source>
        <translation>Saisir manuellement le facteur d&apos;un convertisseur. Cocher si la focale EXIF n&apos;en tient pas compte.</translation>
    </message>
    <message>
        <source>Objektivvorsatz:</source>
        <translation>Convertisseur :</translation>
    </message>
    <message>
        <source>Weitwinkel- oder Tele-Konverter</source>
        <translation>grand-angle ou téléconvertisseur</translation>
    </message>
    <message>
        <source>Brennweitenfaktor der Zusatzlinse</source>
        <translation>Facteur de focale du convertisseur</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Kreisförmige Fischaugenbilder beschneiden</source>
        <translation>Recadrer les images fisheye circulaires</translation>
    </message>
    <message>
        <source>Kreisförmig zuschneiden...</source>
        <translation>Recadrage circulaire...</translation>
    </message>
    <message>
        <source>Objektiv:</source>
        <translation>Objectif :</translation>
    </message>
    <message>
        <source>Kamera:</source>
        <translation>Appareil :</translation>
    </message>
    <message>
        <source>Korrigiert einen Helligkeitsabfall zum Rand der Bilder hin, den manche Objektive deutlich sichtbar aufweisen</source>
        <translation>Corrige la baisse de luminosité vers les bords de l&apos;image, nettement visible avec certains objectifs</translation>
    </message>
    <message>
        <source>Vignettierungskorrektur</source>
        <translation>Correction du vignetage</translation>
    </message>
    <message>
        <source>Schema der Projektion beim Erstellen und Betrachten</source>
        <translation>Projection utilisée à la création et à la visualisation</translation>
    </message>
    <message>
        <source>Projektion</source>
        <translation>Projection</translation>
    </message>
    <message>
        <source>Panorama wird auf eine Zylinderform projiziert.</source>
        <translation>Le panorama est projeté sur un cylindre.</translation>
    </message>
    <message>
        <source>Zylindrisch</source>
        <translation>Cylindrique</translation>
    </message>
    <message>
        <source>Sphärisch</source>
        <translation>Sphérique</translation>
    </message>
    <message>
        <source>Der Horizont ist die Linie an der sich bei flacher Ebene Himmel und Erde treffen. Die Lage abschätzen, falls er durch Erhebungen verdeckt ist.</source>
        <translation>L&apos;horizon est la ligne où le ciel et la terre se rejoignent sur un terrain plat. Estimez sa position s&apos;il est caché par des reliefs.</translation>
    </message>
    <message>
        <source>Lage des Horizonts</source>
        <translation>Position de l&apos;horizon</translation>
    </message>
    <message>
        <source>% Bildhöhe</source>
        <translation>% de la hauteur</translation>
    </message>
    <message>
        <source>Erweiterte Einstellungen</source>
        <translation>Paramètres avancés</translation>
    </message>
    <message>
        <source>Qualität der Bilderkennung:</source>
        <translation>Qualité de la détection :</translation>
    </message>
    <message>
        <source>Qualität und Aufwand bei der automatischen Bildausrichtung für mehrreihige Panoramen.</source>
        <translation>Qualité et effort de l&apos;alignement automatique des images pour les panoramas multi-rangées.</translation>
    </message>
    <message>
        <source>Schlechte Kontrollpunkte automatisch entfernen und Ausrichtung optimieren</source>
        <translation>Supprimer automatiquement les mauvais points de contrôle et optimiser l&apos;alignement</translation>
    </message>
    <message>
        <source>Kontrollpunkte automatisch optimieren</source>
        <translation>Optimiser automatiquement les points de contrôle</translation>
    </message>
    <message>
        <source>Einzelbilder in einer Gitter-Anordnung vorsortieren. Hilfreich insbesondere bei Gigapixel-Panoramen.</source>
        <translation>Prétrier les images selon une grille. Particulièrement utile pour les panoramas gigapixels.</translation>
    </message>
    <message>
        <source>Einzelbilder vor dem Ausrichten in einer Gitter-Anordnung vorsortieren.</source>
        <translation>Prétrier les images selon une grille avant l&apos;alignement.</translation>
    </message>
    <message>
        <source>An Gitter ausrichten...</source>
        <translation>Aligner sur une grille...</translation>
    </message>
    <message>
        <source>Nicht zugeordnete Bilder anhand Metadaten platzieren</source>
        <translation>Placer les images non attribuées d&apos;après les métadonnées</translation>
    </message>
</context>
<context>
    <name>gridAlignWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Gitter-Ausrichtung aktivieren</source>
        <translation>Activer l&apos;alignement sur grille</translation>
    </message>
    <message>
        <source>99999 Bilder in </source>
        <translation>99999 images en </translation>
    </message>
    <message>
        <source>Reihen und</source>
        <translation>rangées et</translation>
    </message>
    <message>
        <source>Spalten </source>
        <translation>colonnes </translation>
    </message>
    <message>
        <source>Start-Bild:</source>
        <translation>Image de départ :</translation>
    </message>
    <message>
        <source>  Layout</source>
        <translation>  Disposition</translation>
    </message>
    <message>
        <source>Anordnung:</source>
        <translation>Disposition :</translation>
    </message>
    <message>
        <source>Zeilen</source>
        <translation>Rangées</translation>
    </message>
    <message>
        <source>Spalten</source>
        <translation>Colonnes</translation>
    </message>
    <message>
        <source>Start:</source>
        <translation>Départ :</translation>
    </message>
    <message>
        <source>Links-oben</source>
        <translation>En haut à gauche</translation>
    </message>
    <message>
        <source>Links-unten</source>
        <translation>En bas à gauche</translation>
    </message>
    <message>
        <source>Rechts-oben</source>
        <translation>En haut à droite</translation>
    </message>
    <message>
        <source>Rechts-unten</source>
        <translation>En bas à droite</translation>
    </message>
    <message>
        <source>Richtung:</source>
        <translation>Sens :</translation>
    </message>
    <message>
        <source>Konstant</source>
        <translation>Constant</translation>
    </message>
    <message>
        <source>Alternierend</source>
        <translation>Alterné</translation>
    </message>
    <message>
        <source>  Überlappungen/Abstände</source>
        <translation>  Recouvrements/écarts</translation>
    </message>
    <message>
        <source>Überlappung (%)</source>
        <translation>Recouvrement (%)</translation>
    </message>
    <message>
        <source>Abstand (°)</source>
        <translation>Écart (°)</translation>
    </message>
    <message>
        <source>Auf 360° strecken</source>
        <translation>Étirer à 360°</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color: #000;&quot; href=&quot;#&quot;&gt;Horizontal&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color: #000;&quot; href=&quot;#&quot;&gt;Horizontal&lt;/a&gt;</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color: #000;&quot; href=&quot;#&quot;&gt;Zentrieren:&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color: #000;&quot; href=&quot;#&quot;&gt;Centrer :&lt;/a&gt;</translation>
    </message>
    <message>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color: #000;&quot; href=&quot;#&quot;&gt;Vertikal&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color: #000;&quot; href=&quot;#&quot;&gt;Vertical&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a style=&quot;color: #000;&quot; href=&quot;#&quot;&gt;Drehen:&lt;/a&gt;</source>
        <translation>&lt;a style=&quot;color: #000;&quot; href=&quot;#&quot;&gt;Pivoter :&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Einstellungen für Brennweite und Kamera ändern.</source>
        <translation>Modifier les réglages de focale et d&apos;appareil.</translation>
    </message>
    <message>
        <source>Zurück zu den Vorgaben (Brennweite)...</source>
        <translation>Retour aux préréglages (focale)...</translation>
    </message>
</context>
<context>
    <name>horizonWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Horizont begradigen</source>
        <translation>Redresser l&apos;horizon</translation>
    </message>
    <message>
        <source>90° nach Rechts Drehen</source>
        <translation>Pivoter de 90° à droite</translation>
    </message>
    <message>
        <source>180° Drehen</source>
        <translation>Pivoter de 180°</translation>
    </message>
    <message>
        <source>90° nach Links Drehen</source>
        <translation>Pivoter de 90° à gauche</translation>
    </message>
    <message>
        <source>Automatischer Horizont</source>
        <translation>Horizon automatique</translation>
    </message>
    <message>
        <source>An Metadaten ausrichten</source>
        <translation>Aligner d&apos;après les métadonnées</translation>
    </message>
    <message>
        <source>Beschränke auf horizontales Verschieben</source>
        <translation>Limiter au décalage horizontal</translation>
    </message>
</context>
<context>
    <name>hotspotsWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Hotspots und Lens Flares bearbeiten</source>
        <translation>Modifier les hotspots et reflets d&apos;objectif</translation>
    </message>
    <message>
        <source>Eine Verknüpfung auf ein anderes Panorama oder Webseite einfügen</source>
        <translation>Insérer un lien vers un autre panorama ou une page web</translation>
    </message>
    <message>
        <source>Neuer Hotspot...</source>
        <translation>Nouveau hotspot...</translation>
    </message>
    <message>
        <source>Eine künstliche Linsenreflektion einfügen (im Zentrel Viewer sichtbar)</source>
        <translation>Insérer un reflet d&apos;objectif artificiel (visible dans le Zentrel Viewer)</translation>
    </message>
    <message>
        <source>Neues Lens Flare...</source>
        <translation>Nouveau reflet...</translation>
    </message>
    <message>
        <source>Entfernen</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Hotspot-Form ändern</source>
        <translation>Changer la forme du hotspot</translation>
    </message>
    <message>
        <source>Lens-Flare-Typ ändern</source>
        <translation>Changer le type de reflet</translation>
    </message>
    <message>
        <source>Hotspot konfigurieren...</source>
        <translation>Configurer le hotspot...</translation>
    </message>
    <message>
        <source>Hotspot-Eigenschaften</source>
        <translation>Propriétés du hotspot</translation>
    </message>
    <message>
        <source>Link-Hotspot</source>
        <translation>Hotspot lien</translation>
    </message>
    <message>
        <source>Info-Hotspot</source>
        <translation>Hotspot info</translation>
    </message>
    <message>
        <source>URL:</source>
        <translation>URL :</translation>
    </message>
    <message>
        <source>Ziel-URL: Adresse der zu öffnenden Webseite oder die JSON-Parameterdatei eines anderen Panoramas</source>
        <translation>URL cible : adresse de la page web à ouvrir ou fichier de paramètres JSON d&apos;un autre panorama</translation>
    </message>
    <message>
        <source>HTML-Target (Zielframe/neues Fenster):</source>
        <translation>Cible HTML (cadre/nouvelle fenêtre) :</translation>
    </message>
    <message>
        <source>Beim Öffnen einer Webseite das HTML-Target wie z.B. &apos;_blank&apos; eintragen. Ist das Ziel ein anderes Panorama &apos;myself&apos; eintragen.</source>
        <translation>Pour ouvrir une page web, indiquez la cible HTML, p. ex. « _blank ». Si la cible est un autre panorama, indiquez « myself ».</translation>
    </message>
    <message>
        <source>Effekt beim Öffnen eines Panoramas:</source>
        <translation>Effet à l&apos;ouverture d&apos;un panorama :</translation>
    </message>
    <message>
        <source>Inhalt (&lt;/&gt; HTML):</source>
        <translation>Contenu (&lt;/&gt; HTML) :</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Eine Info-Box kann neben reinem Text auch beliebigen HTML-formatierten Inhalt inkl. Bildern enthalten.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Outre du texte simple, une fenêtre d&apos;info peut contenir tout contenu au format HTML, images comprises.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Eine Info-Box kann neben reinem Text auch beliebigen HTML-formatierten Inhalt inkl. Bildern enthalten.</source>
        <translation>Outre du texte simple, une fenêtre d&apos;info peut contenir tout contenu au format HTML, images comprises.</translation>
    </message>
    <message>
        <source>Rahmenfarbe:</source>
        <translation>Couleur du contour :</translation>
    </message>
    <message>
        <source>Füllfarbe:</source>
        <translation>Couleur de remplissage :</translation>
    </message>
    <message>
        <source>Darstellung:</source>
        <translation>Affichage :</translation>
    </message>
    <message>
        <source>Schwebend</source>
        <translation>Flottant</translation>
    </message>
    <message>
        <source>Eingebettet</source>
        <translation>Intégré</translation>
    </message>
    <message>
        <source>Tooltip:</source>
        <translation>Info-bulle :</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Tooltips zum Hotspot können neben reinem Text auch beliebigen HTML-formatierten Inhalt inkl. Bildern enthalten.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Outre du texte simple, les info-bulles d&apos;un hotspot peuvent contenir tout contenu au format HTML, images comprises.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Tooltips zum Hotspot können neben reinem Text auch beliebigen HTML-formatierten Inhalt inkl. Bildern enthalten.</source>
        <translation>Outre du texte simple, les info-bulles d&apos;un hotspot peuvent contenir tout contenu au format HTML, images comprises.</translation>
    </message>
    <message>
        <source>Grafik aus Datei...</source>
        <translation>Graphique depuis un fichier...</translation>
    </message>
    <message>
        <source>Grafik aus Datei als Hotspot einfügen</source>
        <translation>Insérer un graphique depuis un fichier comme hotspot</translation>
    </message>
</context>
<context>
    <name>hsConfigPopup</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Hotspot-Eigenschaften</source>
        <translation>Propriétés du hotspot</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#frameheight&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Transparenz (regulär):&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#frameheight&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Transparence (normale) :&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#frameheight&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Transparenz bei Mouseover:&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#frameheight&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Transparence au survol :&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Grafik ist SpriteSheet</source>
        <translation>Le graphique est une planche de sprites</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#framewidth&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Frame-Breite:&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#framewidth&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Largeur d&apos;image :&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#frameheight&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Frame-Höhe:&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#frameheight&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Hauteur d&apos;image :&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#frameheight&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Frames:&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#frameheight&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Images :&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>Animation</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#framerate&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Bildrate:&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#framerate&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Cadence :&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source> fps</source>
        <translation> im/s</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#framerate&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Verzögerung:&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#framerate&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Délai :&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source> sek</source>
        <translation> s</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#framerate&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Wiederholungen:&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;#framerate&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#303030;&quot;&gt;Répétitions :&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Animation bei Mouseover</source>
        <translation>Animer au survol</translation>
    </message>
    <message>
        <source>Animation neu starten</source>
        <translation>Relancer l&apos;animation</translation>
    </message>
    <message>
        <source>Neu starten</source>
        <translation>Relancer</translation>
    </message>
    <message>
        <source>Transparenz (regulär):</source>
        <translation>Transparence (normale) :</translation>
    </message>
    <message>
        <source>Transparenz (onhover):</source>
        <translation>Transparence (au survol) :</translation>
    </message>
    <message>
        <source>Frame-Breite:</source>
        <translation>Largeur d&apos;image :</translation>
    </message>
    <message>
        <source>Frame-Höhe:</source>
        <translation>Hauteur d&apos;image :</translation>
    </message>
    <message>
        <source>Frames:</source>
        <translation>Images :</translation>
    </message>
    <message>
        <source>Bildrate:</source>
        <translation>Cadence :</translation>
    </message>
    <message>
        <source>Verzögerung:</source>
        <translation>Délai :</translation>
    </message>
    <message>
        <source>Wiederholungen:</source>
        <translation>Répétitions :</translation>
    </message>
</context>
<context>
    <name>imageManageWidget</name>
    <message>
        <source>Einzelbilder verwalten</source>
        <translation>Gérer les images</translation>
    </message>
    <message>
        <source>Zeige: </source>
        <translation>Afficher : </translation>
    </message>
    <message>
        <source>Bildeigenschaften</source>
        <translation>Propriétés de l&apos;image</translation>
    </message>
    <message>
        <source>Ausrichtung</source>
        <translation>Alignement</translation>
    </message>
    <message>
        <source>Belichtung</source>
        <translation>Exposition</translation>
    </message>
    <message>
        <source>Eigenschaften und Ausrichtung</source>
        <translation>Propriétés et alignement</translation>
    </message>
    <message>
        <source>Eigenschaften und Belichtung</source>
        <translation>Propriétés et exposition</translation>
    </message>
    <message>
        <source>Ausrichtung und Belichtung</source>
        <translation>Alignement et exposition</translation>
    </message>
    <message>
        <source>Alles</source>
        <translation>Tout</translation>
    </message>
    <message>
        <source>Größe Miniaturbilder</source>
        <translation>Taille des miniatures</translation>
    </message>
    <message>
        <source>Ausrichtung optimieren</source>
        <translation>Optimiser l&apos;alignement</translation>
    </message>
    <message>
        <source>Bild-Parameter</source>
        <translation>Paramètres d&apos;image</translation>
    </message>
    <message>
        <source>Schnelle Optimierung</source>
        <translation>Optimisation rapide</translation>
    </message>
    <message>
        <source>Standard-Optimierung</source>
        <translation>Optimisation standard</translation>
    </message>
    <message>
        <source>Erneut ausrichten</source>
        <translation>Réaligner</translation>
    </message>
</context>
<context>
    <name>insertGraphicsWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Grafiken einfügen</source>
        <translation>Insérer des graphiques</translation>
    </message>
    <message>
        <source>Eine Grafikdatei (PNG, GIF, TIF, JPEG) laden und in das Panorama einfügen...</source>
        <translation>Charger un fichier graphique (PNG, GIF, TIF, JPEG) et l&apos;insérer dans le panorama...</translation>
    </message>
    <message>
        <source>Grafikdatei laden...</source>
        <translation>Charger un graphique...</translation>
    </message>
    <message>
        <source>Entfernen</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Grafik x:</source>
        <translation>Graphique x :</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>Position :</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X :</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y :</translation>
    </message>
    <message>
        <source>Roll:</source>
        <translation>Roulis :</translation>
    </message>
    <message>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <source>Größe:</source>
        <translation>Taille :</translation>
    </message>
    <message>
        <source>Grafik im Zenit platzieren, senkrecht nach oben</source>
        <translation>Placer le graphique au zénith, vers le haut</translation>
    </message>
    <message>
        <source>Grafik im Nadir platzieren, senkrecht nach unten</source>
        <translation>Placer le graphique au nadir, vers le bas</translation>
    </message>
    <message>
        <source>Art der Projektion:</source>
        <translation>Type de projection :</translation>
    </message>
    <message>
        <source>Panorama wird auf eine Zylinderform projiziert.</source>
        <translation>Le panorama est projeté sur un cylindre.</translation>
    </message>
    <message>
        <source>Planar (2D)</source>
        <translation>Plane (2D)</translation>
    </message>
    <message>
        <source>Räumlich (3D)</source>
        <translation>Spatiale (3D)</translation>
    </message>
    <message>
        <source>Schema der Projektion beim Erstellen und Betrachten</source>
        <translation>Projection utilisée à la création et à la visualisation</translation>
    </message>
    <message>
        <source>Ziel-Projektion des Panoramas</source>
        <translation>Projection cible du panorama</translation>
    </message>
    <message>
        <source>Sphärisch</source>
        <translation>Sphérique</translation>
    </message>
    <message>
        <source>Zylindrisch</source>
        <translation>Cylindrique</translation>
    </message>
    <message>
        <source>zuletzt verwendet:</source>
        <translation>utilisé récemment :</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
</context>
<context>
    <name>interactivesettingswidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Allgemein</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Größe und Qualität</source>
        <translation>Taille et qualité</translation>
    </message>
    <message>
        <source>Sichtfeld</source>
        <translation>Champ de vision</translation>
    </message>
    <message>
        <source>Bedienelemente</source>
        <translation>Commandes</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Info-Box</source>
        <translation>Fenêtre d&apos;info</translation>
    </message>
    <message>
        <source>Auto-Play</source>
        <translation>Lecture auto</translation>
    </message>
    <message>
        <source>Steuerung</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <source>Kontextmenü</source>
        <translation>Menu contextuel</translation>
    </message>
    <message>
        <source>Tour-Galerie</source>
        <translation>Galerie de visite</translation>
    </message>
    <message>
        <source>Kompass/Radar</source>
        <translation>Boussole/radar</translation>
    </message>
    <message>
        <source>Karte</source>
        <translation>Carte</translation>
    </message>
    <message>
        <source>Grundriss</source>
        <translation>Plan</translation>
    </message>
    <message>
        <source>VR-Modus (beta)</source>
        <translation>Mode RV (bêta)</translation>
    </message>
    <message>
        <source>Titel</source>
        <translation>Titre</translation>
    </message>
    <message>
        <source>Farben</source>
        <translation>Couleurs</translation>
    </message>
    <message>
        <source>Textfarbe:</source>
        <translation>Couleur du texte :</translation>
    </message>
    <message>
        <source>Farbe des Textes</source>
        <translation>Couleur du texte</translation>
    </message>
    <message>
        <source>Schattenfarbe:</source>
        <translation>Couleur de l&apos;ombre :</translation>
    </message>
    <message>
        <source>Schattenfarbe unter Text</source>
        <translation>Couleur de l&apos;ombre sous le texte</translation>
    </message>
    <message>
        <source>Hintergrundfarbe:</source>
        <translation>Couleur de fond :</translation>
    </message>
    <message>
        <source>Hintergrundfarbe außerhalb des sichtbaren Panoramas</source>
        <translation>Couleur de fond hors du panorama visible</translation>
    </message>
    <message>
        <source>Eigenes Logo</source>
        <translation>Logo personnel</translation>
    </message>
    <message>
        <source>Bild:</source>
        <translation>Image :</translation>
    </message>
    <message>
        <source>URL:</source>
        <translation>URL :</translation>
    </message>
    <message>
        <source>Kurzbeschreibung für Galerie</source>
        <translation>Description courte pour la galerie</translation>
    </message>
    <message>
        <source>Erweitert</source>
        <translation>Avancé</translation>
    </message>
    <message>
        <source>Endung Parameterdateien:</source>
        <translation>Extension des fichiers de paramètres :</translation>
    </message>
    <message>
        <source>Sollte der Webserver *.json-Dateien nicht akzeptieren, kann die Dateiendung der Parameterdateien auf *.js geändert werden.</source>
        <translation>Si le serveur web n&apos;accepte pas les fichiers *.json, l&apos;extension des fichiers de paramètres peut être changée en *.js.</translation>
    </message>
    <message>
        <source>*.js</source>
        <translation>*.js</translation>
    </message>
    <message>
        <source>*.json</source>
        <translation>*.json</translation>
    </message>
    <message>
        <source>WebGL-Warnung zeigen</source>
        <translation>Afficher l&apos;avertissement WebGL</translation>
    </message>
    <message>
        <source>WebGL-Warnung zeigen, wenn der Browser WebGL für lokale Panoramen blockiert oder nicht unterstützt</source>
        <translation>Afficher un avertissement si le navigateur bloque ou ne prend pas en charge WebGL pour les panoramas locaux</translation>
    </message>
    <message>
        <source>Hotspots sichtbar</source>
        <translation>Hotspots visibles</translation>
    </message>
    <message>
        <source>Darstellung im Browser</source>
        <translation>Affichage dans le navigateur</translation>
    </message>
    <message>
        <source>An Seitengröße angepasst</source>
        <translation>Adapté à la taille de la page</translation>
    </message>
    <message>
        <source>Dynamische Größe. Füllt das Browserfenster vollständig aus.</source>
        <translation>Taille dynamique. Remplit toute la fenêtre du navigateur.</translation>
    </message>
    <message>
        <source>Breite:</source>
        <translation>Largeur :</translation>
    </message>
    <message>
        <source>Höhe:</source>
        <translation>Hauteur :</translation>
    </message>
    <message>
        <source>Pixel</source>
        <translation>pixels</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source> Panorama</source>
        <translation> panorama</translation>
    </message>
    <message>
        <source>Ausgabegröße:</source>
        <translation>Taille de sortie :</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>95%</source>
        <translation>95%</translation>
    </message>
    <message>
        <source>90%</source>
        <translation>90%</translation>
    </message>
    <message>
        <source>85%</source>
        <translation>85%</translation>
    </message>
    <message>
        <source>80%</source>
        <translation>80%</translation>
    </message>
    <message>
        <source>75%</source>
        <translation>75%</translation>
    </message>
    <message>
        <source>70%</source>
        <translation>70%</translation>
    </message>
    <message>
        <source>65%</source>
        <translation>65%</translation>
    </message>
    <message>
        <source>60%</source>
        <translation>60%</translation>
    </message>
    <message>
        <source>55%</source>
        <translation>55%</translation>
    </message>
    <message>
        <source>50%</source>
        <translation>50%</translation>
    </message>
    <message>
        <source>45%</source>
        <translation>45%</translation>
    </message>
    <message>
        <source>40%</source>
        <translation>40%</translation>
    </message>
    <message>
        <source>35%</source>
        <translation>35%</translation>
    </message>
    <message>
        <source>30%</source>
        <translation>30%</translation>
    </message>
    <message>
        <source>25%</source>
        <translation>25%</translation>
    </message>
    <message>
        <source>20%</source>
        <translation>20%</translation>
    </message>
    <message>
        <source>15%</source>
        <translation>15%</translation>
    </message>
    <message>
        <source>10%</source>
        <translation>10%</translation>
    </message>
    <message>
        <source>Aktuelle Größe</source>
        <translation>Taille actuelle</translation>
    </message>
    <message>
        <source>Bildqualität/Dateigröße (JPEG):</source>
        <translation>Qualité d&apos;image/taille de fichier (JPEG) :</translation>
    </message>
    <message>
        <source>geringe Qualität / kleine Dateien</source>
        <translation>qualité faible / petits fichiers</translation>
    </message>
    <message>
        <source>normale Qualität (empfohlen)</source>
        <translation>qualité normale (recommandée)</translation>
    </message>
    <message>
        <source>hohe Qualität / große Dateien</source>
        <translation>haute qualité / gros fichiers</translation>
    </message>
    <message>
        <source>Sichtfeld und initiale Blickrichtung</source>
        <translation>Champ de vision et direction de vue initiale</translation>
    </message>
    <message>
        <source>Min.</source>
        <translation>Min.</translation>
    </message>
    <message>
        <source>Max.</source>
        <translation>Max.</translation>
    </message>
    <message>
        <source>Pan (°)</source>
        <translation>Pan (°)</translation>
    </message>
    <message>
        <source>Horizontaler Schwenk</source>
        <translation>Panoramique horizontal</translation>
    </message>
    <message>
        <source>Horizontale Blickrichtung</source>
        <translation>Direction de vue horizontale</translation>
    </message>
    <message>
        <source>Tilt (°)</source>
        <translation>Tilt (°)</translation>
    </message>
    <message>
        <source>Neigung</source>
        <translation>Inclinaison</translation>
    </message>
    <message>
        <source>Vertikale Blickrichtung</source>
        <translation>Direction de vue verticale</translation>
    </message>
    <message>
        <source>HFov (°)</source>
        <translation>HFov (°)</translation>
    </message>
    <message>
        <source>Horizontales Sichtfeld</source>
        <translation>Champ de vision horizontal</translation>
    </message>
    <message>
        <source>Minimales Sichtfeld</source>
        <translation>Champ de vision minimal</translation>
    </message>
    <message>
        <source>Sichtfeld zu Beginn</source>
        <translation>Champ de vision initial</translation>
    </message>
    <message>
        <source>Maximales Sichtfeld</source>
        <translation>Champ de vision maximal</translation>
    </message>
    <message>
        <source>In Vorschau einstellen</source>
        <translation>Régler dans l&apos;aperçu</translation>
    </message>
    <message>
        <source>Bedienelemente integrieren</source>
        <translation>Intégrer les commandes</translation>
    </message>
    <message>
        <source>Beim Start ausgeblendet</source>
        <translation>Masqué au démarrage</translation>
    </message>
    <message>
        <source>Design:</source>
        <translation>Apparence :</translation>
    </message>
    <message>
        <source>Typ 1</source>
        <translation>Type 1</translation>
    </message>
    <message>
        <source>Typ 2</source>
        <translation>Type 2</translation>
    </message>
    <message>
        <source>Typ 3</source>
        <translation>Type 3</translation>
    </message>
    <message>
        <source>Typ 4</source>
        <translation>Type 4</translation>
    </message>
    <message>
        <source>Typ 5</source>
        <translation>Type 5</translation>
    </message>
    <message>
        <source>Typ 6</source>
        <translation>Type 6</translation>
    </message>
    <message>
        <source>Typ 7</source>
        <translation>Type 7</translation>
    </message>
    <message>
        <source>Typ 8</source>
        <translation>Type 8</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>Position :</translation>
    </message>
    <message>
        <source>zentriert</source>
        <translation>centré</translation>
    </message>
    <message>
        <source>gesamte Breite</source>
        <translation>toute la largeur</translation>
    </message>
    <message>
        <source>links</source>
        <translation>gauche</translation>
    </message>
    <message>
        <source>rechts</source>
        <translation>droite</translation>
    </message>
    <message>
        <source>Schaltflächen</source>
        <translation>Boutons</translation>
    </message>
    <message>
        <source>&apos;Play&apos;-Schaltfläche anzeigen</source>
        <translation>Afficher le bouton « Lecture »</translation>
    </message>
    <message>
        <source>Vollbild-Schaltfläche anzeigen</source>
        <translation>Afficher le bouton plein écran</translation>
    </message>
    <message>
        <source>&apos;Information&apos; beim Start einblenden</source>
        <translation>Afficher « Information » au démarrage</translation>
    </message>
    <message>
        <source>Richtungspfeile anzeigen</source>
        <translation>Afficher les flèches de direction</translation>
    </message>
    <message>
        <source>Vergrößern/Verkleinern anzeigen</source>
        <translation>Afficher zoom avant/arrière</translation>
    </message>
    <message>
        <source>&apos;Audio an/aus&apos;-Schaltfläche anzeigen</source>
        <translation>Afficher le bouton « Audio oui/non »</translation>
    </message>
    <message>
        <source>&apos;Gyroskop an/aus&apos;-Schaltfläche anzeigen</source>
        <translation>Afficher le bouton « Gyroscope oui/non »</translation>
    </message>
    <message>
        <source>&apos;Hotspots an/aus&apos;-Schaltfläche anzeigen</source>
        <translation>Afficher le bouton « Hotspots oui/non »</translation>
    </message>
    <message>
        <source>Hintergrund-Musik/-Geräusche hinzufügen</source>
        <translation>Ajouter une musique/des sons de fond</translation>
    </message>
    <message>
        <source>Datei:</source>
        <translation>Fichier :</translation>
    </message>
    <message>
        <source>Automatisch abspielen</source>
        <translation>Lecture automatique</translation>
    </message>
    <message>
        <source>In Endlosschleife abspielen</source>
        <translation>Lecture en boucle</translation>
    </message>
    <message>
        <source>Für alle Panoramen einer virtuellen Tour verwenden</source>
        <translation>Utiliser pour tous les panoramas d&apos;une visite virtuelle</translation>
    </message>
    <message>
        <source>Ist das Panorama Teil einer virtuellen Tour, dann dieses Audio-Element in allen Panoramen der Tour abspielen.</source>
        <translation>Si le panorama fait partie d&apos;une visite virtuelle, lire cet élément audio dans tous les panoramas de la visite.</translation>
    </message>
    <message>
        <source>Informations-Box</source>
        <translation>Fenêtre d&apos;information</translation>
    </message>
    <message>
        <source>&lt;/&gt; HTML</source>
        <translation>&lt;/&gt; HTML</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Eine Info-Box kann neben reinem Text auch beliebigen HTML-formatierten Inhalt inkl. Bildern enthalten.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Outre du texte simple, une fenêtre d&apos;info peut contenir tout contenu au format HTML, images comprises.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Ist das Panorama Teil einer virtuellen Tour, dann diese Information in allen Panoramen der Tour einblenden.</source>
        <translation>Si le panorama fait partie d&apos;une visite virtuelle, afficher cette information dans tous les panoramas de la visite.</translation>
    </message>
    <message>
        <source>Auto-Play aktivieren</source>
        <translation>Activer la lecture auto</translation>
    </message>
    <message>
        <source>Neustart nach Nutzeraktion:</source>
        <translation>Reprise après action :</translation>
    </message>
    <message>
        <source>sek</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Auto-Pan-Rate (°/sek):</source>
        <translation>Vitesse d&apos;auto-pan (°/s) :</translation>
    </message>
    <message>
        <source>Auto-Tilt-Rate (°/sek):</source>
        <translation>Vitesse d&apos;auto-tilt (°/s) :</translation>
    </message>
    <message>
        <source>Auto-Zoom-Rate (/sek):</source>
        <translation>Vitesse d&apos;auto-zoom (/s) :</translation>
    </message>
    <message>
        <source>LittlePlanet-Intro</source>
        <translation>Intro « petite planète »</translation>
    </message>
    <message>
        <source>Maus-Steuerung:</source>
        <translation>Souris :</translation>
    </message>
    <message>
        <source>Kamera bewegen</source>
        <translation>Déplacer la caméra</translation>
    </message>
    <message>
        <source>Bild ziehen</source>
        <translation>Faire glisser l&apos;image</translation>
    </message>
    <message>
        <source>Touch-Steuerung:</source>
        <translation>Tactile :</translation>
    </message>
    <message>
        <source>Zoomen per Mausrad:</source>
        <translation>Molette :</translation>
    </message>
    <message>
        <source>Auf Cursor-Position zoomen</source>
        <translation>Zoomer sur le curseur</translation>
    </message>
    <message>
        <source>Auf Bildmitte zoomen</source>
        <translation>Zoomer sur le centre</translation>
    </message>
    <message>
        <source>Gyroskop-Steuerung hinzufügen</source>
        <translation>Ajouter la commande par gyroscope</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Auf Geräten mit Bewegungssensor und kompatiblen Browsern die Steuerung der Ansicht durch Bewegen des Gerätes anbieten.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Sur les appareils dotés d&apos;un capteur de mouvement et de navigateurs compatibles, permettre de piloter la vue en bougeant l&apos;appareil.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Auf Geräten mit Lagesensor und kompatiblen Browsern die Steuerung der Ansicht durch Bewegen des Gerätes anbieten.</source>
        <translation>Sur les appareils dotés d&apos;un capteur d&apos;orientation et de navigateurs compatibles, permettre de piloter la vue en bougeant l&apos;appareil.</translation>
    </message>
    <message>
        <source>Gyroskop-Steuerung beim Start aktiv</source>
        <translation>Gyroscope actif au démarrage</translation>
    </message>
    <message>
        <source>Kontextmenü hinzufügen</source>
        <translation>Ajouter un menu contextuel</translation>
    </message>
    <message>
        <source>background-color: rgba(240, 240, 240,0);</source>
        <translation>background-color: rgba(240, 240, 240,0);</translation>
    </message>
    <message>
        <source>Einträge</source>
        <translation>Entrées</translation>
    </message>
    <message>
        <source>&apos;Vollbild&apos;</source>
        <translation>« Plein écran »</translation>
    </message>
    <message>
        <source>&apos;Normale Ansicht&apos; / &apos;LittlePlanet-Ansicht&apos;</source>
        <translation>« Vue normale » / « Vue petite planète »</translation>
    </message>
    <message>
        <source>Für 360x180°-Panoramen. Ist WebGL verfügbar, dann kann ein Panorama in &apos;LittlePlanet&apos;-Ansicht dargestellt werden.</source>
        <translation>Pour les panoramas 360x180°. Si WebGL est disponible, un panorama peut être affiché en vue « petite planète ».</translation>
    </message>
    <message>
        <source>&apos;Gyroskop-Steuerung&apos; an/aus</source>
        <translation>« Commande par gyroscope » oui/non</translation>
    </message>
    <message>
        <source>Benutzerdefinierter Eintrag</source>
        <translation>Entrée personnalisée</translation>
    </message>
    <message>
        <source>Beschriftung:</source>
        <translation>Libellé :</translation>
    </message>
    <message>
        <source>background-color: rgb();</source>
        <translation>background-color: rgb();</translation>
    </message>
    <message>
        <source>Aktion (JavaScript):</source>
        <translation>Action (JavaScript) :</translation>
    </message>
    <message>
        <source>&apos;Über den Zentrel Viewer&apos;</source>
        <translation>« À propos du Zentrel Viewer »</translation>
    </message>
    <message>
        <source>Galerie hinzufügen</source>
        <translation>Ajouter une galerie</translation>
    </message>
    <message>
        <source>Schaltflächen für Navigation</source>
        <translation>Boutons de navigation</translation>
    </message>
    <message>
        <source>Darstellung:</source>
        <translation>Affichage :</translation>
    </message>
    <message>
        <source>Am linken und rechten Bildrand</source>
        <translation>Aux bords gauche et droit de l&apos;image</translation>
    </message>
    <message>
        <source>In Bedienelemente integriert</source>
        <translation>Intégrés aux commandes</translation>
    </message>
    <message>
        <source>Keine</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <source>Miniaturansichten</source>
        <translation>Miniatures</translation>
    </message>
    <message>
        <source>Oberhalb der Bedienelemente</source>
        <translation>Au-dessus des commandes</translation>
    </message>
    <message>
        <source>Unterhalb der Bedienelemente</source>
        <translation>Au-dessous des commandes</translation>
    </message>
    <message>
        <source>Beim Start eingeblendet</source>
        <translation>Affiché au démarrage</translation>
    </message>
    <message>
        <source>Standort und Orientierung bearbeiten...</source>
        <translation>Modifier le lieu et l&apos;orientation...</translation>
    </message>
    <message>
        <source>Orientierung ausgeben (keine Daten vorhanden)</source>
        <translation>Exporter l&apos;orientation (aucune donnée)</translation>
    </message>
    <message>
        <source>Kompass, mittel</source>
        <translation>Boussole, moyenne</translation>
    </message>
    <message>
        <source>Kompass, groß</source>
        <translation>Boussole, grande</translation>
    </message>
    <message>
        <source>Kompass, klein</source>
        <translation>Boussole, petite</translation>
    </message>
    <message>
        <source>Kompass, kompakt</source>
        <translation>Boussole, compacte</translation>
    </message>
    <message>
        <source>Kompass (drehende Scheibe), mittel</source>
        <translation>Boussole (cadran tournant), moyenne</translation>
    </message>
    <message>
        <source>Kompass (drehende Scheibe), groß</source>
        <translation>Boussole (cadran tournant), grande</translation>
    </message>
    <message>
        <source>Kompass (drehende Scheibe), klein</source>
        <translation>Boussole (cadran tournant), petite</translation>
    </message>
    <message>
        <source>Radar, mittel</source>
        <translation>Radar, moyen</translation>
    </message>
    <message>
        <source>Radar, groß</source>
        <translation>Radar, grand</translation>
    </message>
    <message>
        <source>Radar, klein</source>
        <translation>Radar, petit</translation>
    </message>
    <message>
        <source>Kompass in Bedienelemente integriert</source>
        <translation>Boussole intégrée aux commandes</translation>
    </message>
    <message>
        <source>Radar in Bedienelemente integriert</source>
        <translation>Radar intégré aux commandes</translation>
    </message>
    <message>
        <source>In Ecke links-oben</source>
        <translation>Dans le coin supérieur gauche</translation>
    </message>
    <message>
        <source>Am linken Bildrand</source>
        <translation>Au bord gauche de l&apos;image</translation>
    </message>
    <message>
        <source>Am rechten Bildrand</source>
        <translation>Au bord droit de l&apos;image</translation>
    </message>
    <message>
        <source>Bei Klick nach Norden ausrichten</source>
        <translation>S&apos;orienter au nord d&apos;un clic</translation>
    </message>
    <message>
        <source>Standort in Karte anzeigen (keine Daten vorhanden)</source>
        <translation>Afficher le lieu sur une carte (aucune donnée)</translation>
    </message>
    <message>
        <source>Karten-Typ:</source>
        <translation>Type de carte :</translation>
    </message>
    <message>
        <source>Hybrid (Satellit+Straßenkarte) | Google Maps</source>
        <translation>Hybride (satellite+plan) | Google Maps</translation>
    </message>
    <message>
        <source>Satellit | Google Maps</source>
        <translation>Satellite | Google Maps</translation>
    </message>
    <message>
        <source>Straßenkarte | Google Maps</source>
        <translation>Plan | Google Maps</translation>
    </message>
    <message>
        <source>Karte | OpenStreetMap</source>
        <translation>Carte | OpenStreetMap</translation>
    </message>
    <message>
        <source>Google Maps API-Key:</source>
        <translation>Clé API Google Maps :</translation>
    </message>
    <message>
        <source>Zoom beim Start (0-20):</source>
        <translation>Zoom au démarrage (0-20) :</translation>
    </message>
    <message>
        <source>Karte bei Klick auf ein Ziel ausblenden</source>
        <translation>Masquer la carte au clic sur une cible</translation>
    </message>
    <message>
        <source>Zeige Radar zum aktuellen Panorama, falls Orientierung vorhanden</source>
        <translation>Afficher le radar du panorama actuel s&apos;il a une orientation</translation>
    </message>
    <message>
        <source>Zeige &quot;Zoom&quot;-Bedienelemente</source>
        <translation>Afficher les commandes de « zoom »</translation>
    </message>
    <message>
        <source>Zeige &quot;Karten-Typ&quot;-Bedienelemente</source>
        <translation>Afficher les commandes de « type de carte »</translation>
    </message>
    <message>
        <source>VR-Modus hinzufügen</source>
        <translation>Ajouter le mode RV</translation>
    </message>
    <message>
        <source>Gamepad/Controller nutzen, falls vorhanden</source>
        <translation>Utiliser une manette, si présente</translation>
    </message>
    <message>
        <source>VR-Darstellung:</source>
        <translation>Affichage RV :</translation>
    </message>
    <message>
        <source>Automatisch | WebXR oder Split-Screen</source>
        <translation>Automatique | WebXR ou écran partagé</translation>
    </message>
    <message>
        <source>Nur Split-Screen | WebXR nicht verwenden</source>
        <translation>Écran partagé seulement | sans WebXR</translation>
    </message>
    <message>
        <source>Vorgaben</source>
        <translation>Préréglages</translation>
    </message>
    <message>
        <source>Einstellungen als Vorgabe speichern</source>
        <translation>Enregistrer les réglages comme préréglage</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Vorgabe löschen</source>
        <translation>Supprimer le préréglage</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
</context>
<context>
    <name>kvl::Hotspots</name>
    <message>
        <source>Fehler</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Fehler beim Laden als Bild von %ls!</source>
        <translation>Erreur au chargement de %ls comme image !</translation>
    </message>
    <message>
        <source>Hotspot-Bitmaps dürfen nur eine maximale Breite oder Höhe von %d Pixel aufweisen!</source>
        <translation>Les images de hotspot ne doivent pas dépasser %d pixels de largeur ou de hauteur !</translation>
    </message>
</context>
<context>
    <name>kvl::ImgHistory</name>
    <message>
        <source>Die Bearbeitung des Bildes %1 konnte nicht wiederholt werden: Schritt %2, %3.</source>
        <translation>La retouche de l&apos;image %1 n&apos;a pas pu être rejouée : étape %2, %3.</translation>
    </message>
    <message>
        <source>Bearbeitung</source>
        <translation>retouche</translation>
    </message>
    <message>
        <source>Drehung um 90°</source>
        <translation>rotation de 90°</translation>
    </message>
    <message>
        <source>Drehung</source>
        <translation>rotation</translation>
    </message>
    <message>
        <source>Zuschnitt</source>
        <translation>recadrage</translation>
    </message>
    <message>
        <source>Größenänderung</source>
        <translation>redimensionnement</translation>
    </message>
    <message>
        <source>Filter (Filter-Plug-in nicht verfügbar)</source>
        <translation>filtre (module de filtres non disponible)</translation>
    </message>
    <message>
        <source>Spiegelung</source>
        <translation>symétrie</translation>
    </message>
</context>
<context>
    <name>kvl::LayerImages</name>
    <message>
        <source>Fehler beim Laden als Bild von %ls!</source>
        <translation>Erreur au chargement de %ls comme image !</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>kvl::PanoramaBase</name>
    <message>
        <source>Fehler</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Bild %ls laden...</source>
        <translation>Chargement de l&apos;image %ls...</translation>
    </message>
    <message>
        <source>Datei %ls nicht gefunden!</source>
        <translation>Fichier %ls introuvable !</translation>
    </message>
    <message>
        <source>Unbekanntes Bildformat in Datei %ls!</source>
        <translation>Format d&apos;image inconnu dans le fichier %ls !</translation>
    </message>
    <message>
        <source>Fehler beim Laden von %ls!</source>
        <translation>Erreur au chargement de %ls !</translation>
    </message>
    <message>
        <source>Die Datei %ls ist beschädigt: fehlerhafte Bilddaten, Teile des Bildes sind grau.</source>
        <translation>Le fichier %ls est endommagé : données d&apos;image erronées, des parties de l&apos;image sont grises.</translation>
    </message>
    <message>
        <source>Hinweis</source>
        <translation>Remarque</translation>
    </message>
    <message>
        <source>%1: zwischen %2 und %3</source>
        <translation>%1 : entre %2 et %3</translation>
    </message>
    <message>
        <source>%1: am Ende der Reihe, in einer geschlossenen 360°-Reihe zwischen %2 und %3</source>
        <translation>%1 : en fin de rangée ; dans une rangée fermée à 360° entre %2 et %3</translation>
    </message>
    <message>
        <source>%1 (zweimal angegeben)</source>
        <translation>%1 (indiquée deux fois)</translation>
    </message>
    <message>
        <source>%1 (gleicher Inhalt wie %2)</source>
        <translation>%1 (même contenu que %2)</translation>
    </message>
    <message>
        <source>%1: %2 x %3 Pixel</source>
        <translation>%1 : %2 x %3 pixels</translation>
    </message>
    <message>
        <source>Diese Bilder wurden doppelt angegeben und werden weggelassen:
%1</source>
        <translation>Ces images ont été indiquées deux fois et sont écartées :
%1</translation>
    </message>
    <message>
        <source>Diese Bilder haben eine andere Pixelgröße als die übrigen (%1 x %2 Pixel):
%3

Bilder verschiedener Größe ergeben kein richtiges Panorama. Diese Bilder weglassen?</source>
        <translation>Ces images n&apos;ont pas la même taille en pixels que les autres (%1 x %2 pixels) :
%3

Des images de tailles différentes ne donnent pas un vrai panorama. Écarter ces images ?</translation>
    </message>
    <message>
        <source>Achtung</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Die Reihe hat jetzt eine Lücke, wo diese Bilder fehlen:
%1

Die Nachbarbilder einer Lücke überlappen sich meist nicht und werden dort mit einer harten Kante aneinandergefügt. Für ein lückenloses Panorama laden Sie das Bild in der Größe der übrigen.</source>
        <translation>La rangée présente maintenant un trou là où ces images manquent :
%1

Les images voisines d&apos;un trou ne se chevauchent généralement pas et y sont jointes par un bord net. Pour un panorama sans trou, chargez l&apos;image à la taille des autres.</translation>
    </message>
    <message>
        <source>Die Datei %ls ist beschädigt: die Bilddaten enden vorzeitig, der fehlende Teil des Bildes bleibt leer.</source>
        <translation>Le fichier %ls est endommagé : les données d&apos;image s&apos;arrêtent trop tôt, la partie manquante de l&apos;image reste vide.</translation>
    </message>
    <message>
        <source>Die Bilddaten dieser Dateien enden vorzeitig:
%1

Der fehlende Teil eines solchen Bildes bleibt leer; wo die Nachbarbilder ihn überdecken, füllen sie ihn. Den lesbaren Teil der Bilder verwenden? Mit „Nein“ werden sie weggelassen.</source>
        <translation>Les données d&apos;image de ces fichiers s&apos;arrêtent trop tôt :
%1

La partie manquante d&apos;une telle image reste vide ; là où les images voisines la recouvrent, elles la remplissent. Utiliser la partie lisible des images ? « Non » les laisse de côté.</translation>
    </message>
    <message>
        <source>Die Reihe hat jetzt eine Lücke, wo diese Bilder fehlen:
%1

Die Nachbarbilder einer Lücke überlappen sich meist nicht und werden dort mit einer harten Kante aneinandergefügt. Für ein lückenloses Panorama laden Sie an ihrer Stelle ein vollständiges Bild.</source>
        <translation>La rangée présente maintenant un trou là où ces images manquent :
%1

Les images voisines d&apos;un trou ne se chevauchent généralement pas et y sont jointes par un bord net. Pour un panorama sans trou, chargez une image complète à leur place.</translation>
    </message>
</context>
<context>
    <name>previewBoxFilter</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Vorher</source>
        <translation>Avant</translation>
    </message>
    <message>
        <source>Nachher</source>
        <translation>Après</translation>
    </message>
    <message>
        <source>1:16</source>
        <translation>1:16</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>Ansicht vergrößern</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>Ansicht verkleinern</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>Übersicht</source>
        <translation>Vue d&apos;ensemble</translation>
    </message>
    <message>
        <source>Originalgröße</source>
        <translation>Taille originale</translation>
    </message>
    <message>
        <source>Vorher/Nachher</source>
        <translation>Avant/après</translation>
    </message>
    <message>
        <source>waitIconAction</source>
        <translation>waitIconAction</translation>
    </message>
</context>
<context>
    <name>renderWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Ausgabegröße</source>
        <translation>Taille de sortie</translation>
    </message>
    <message>
        <source>Größe: 100 Megapixel</source>
        <translation>Taille : 100 mégapixels</translation>
    </message>
    <message>
        <source>Breite</source>
        <translation>Largeur</translation>
    </message>
    <message>
        <source>x    Höhe</source>
        <translation>x    Haut.</translation>
    </message>
    <message>
        <source>Pixel</source>
        <translation>pixels</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>360° x 180 °</source>
        <translation>360° x 180 °</translation>
    </message>
    <message>
        <source>360°x180°</source>
        <translation>360°x180°</translation>
    </message>
    <message>
        <source>Komplettes 360x180°-Panorama berechnen</source>
        <translation>Calculer un panorama complet 360x180°</translation>
    </message>
    <message>
        <source>Automatisches Sichtfeld</source>
        <translation>Champ de vision automatique</translation>
    </message>
    <message>
        <source>Hinweis: Größen über 200 Megapixel können nur direkt als Bild auf Festplatte ausgegeben werden!</source>
        <translation>Remarque : au-delà de 200 mégapixels, la sortie ne peut se faire que directement sur disque comme image !</translation>
    </message>
    <message>
        <source>Weitere Optionen</source>
        <translation>Plus d&apos;options</translation>
    </message>
    <message>
        <source>Farbtiefe:</source>
        <translation>Profondeur :</translation>
    </message>
    <message>
        <source>8 Bit</source>
        <translation>8 bits</translation>
    </message>
    <message>
        <source>16 Bit</source>
        <translation>16 bits</translation>
    </message>
    <message>
        <source>Interpolation:</source>
        <translation>Interpolation :</translation>
    </message>
    <message>
        <source>Bikubische Interpolation bietet eine höhere Detailschärfe im Bild</source>
        <translation>L&apos;interpolation bicubique donne des détails plus nets</translation>
    </message>
    <message>
        <source>Projektion:</source>
        <translation>Projection :</translation>
    </message>
    <message>
        <source>Überblenden:</source>
        <translation>Fusion :</translation>
    </message>
    <message>
        <source>Das Standardvefahren bietet ein hochwertiges und sehr schnelles Überblenden, das adaptive Verfahren analysisiert den Bildinhalt und vermeidet Fehler bei bewegten Objekten (Geisterbilder)</source>
        <translation>La méthode standard fusionne très vite et avec une grande qualité ; la méthode adaptative analyse le contenu de l&apos;image et évite les défauts dus aux objets en mouvement (images fantômes)</translation>
    </message>
    <message>
        <source>Das Standardverfahren bietet ein hochwertiges und schnelles Überblenden, das adaptive Verfahren analysiert den Bildinhalt und vermeidet Fehler bei bewegten Objekten (Geisterbilder)</source>
        <translation>La méthode standard fusionne vite et avec une grande qualité ; la méthode adaptative analyse le contenu de l&apos;image et évite les défauts dus aux objets en mouvement (images fantômes)</translation>
    </message>
    <message>
        <source>Seitenverhältnis:</source>
        <translation>Proportions :</translation>
    </message>
    <message>
        <source>Lücken füllen:</source>
        <translation>Remplissage :</translation>
    </message>
    <message>
        <source>Zurück zum Bearbeiten...</source>
        <translation>Retour à la retouche...</translation>
    </message>
    <message>
        <source>Für manuelle Korrekturen am Panorama in einen Bearbeitungsmodus wechseln</source>
        <translation>Passer en mode retouche pour corriger manuellement le panorama</translation>
    </message>
    <message>
        <source>Ausgabe</source>
        <translation>Sortie</translation>
    </message>
    <message>
        <source>Bild:</source>
        <translation>Image :</translation>
    </message>
    <message>
        <source>Flash-Panorama:</source>
        <translation>Panorama Flash :</translation>
    </message>
</context>
</TS>
