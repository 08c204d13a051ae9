<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="de_DE">
<context>
    <name>QTranslator</name>
    <message>
        <source>languageName</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>languageVersion</source>
        <translation>version3.6</translation>
    </message>
    <message>
        <source>languageLocale</source>
        <translation>fr_FR</translation>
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
        <translation>Afficher les numéros d'image</translation>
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
        <translation>Inverser l'ordre</translation>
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
        <translation>Rotation libre de l'image...</translation>
    </message>
    <message>
        <source>Aktuelles Bild beschneiden...</source>
        <translation>Recadrer l'image...</translation>
    </message>
    <message>
        <source>Aktuelles Bild maskieren...</source>
        <translation>Masquer l'image...</translation>
    </message>
    <message>
        <source>Eigenschaften aktuelles Bild</source>
        <translation>Propriétés de l'image</translation>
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
        <translation>Modifier l'emplacement</translation>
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
        <translation>Modifier l'alignement...</translation>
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
        <translation>Modifier la correction d'exposition...</translation>
    </message>
    <message>
        <source>Horizont begradigen...</source>
        <translation>Redresser l'horizon...</translation>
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
</context>
<context>
    <name>QMainWindow</name>
    <message>
        <source>Übersicht</source>
        <translation>Vue d'ensemble</translation>
    </message>
    <message>
        <source>Ansicht:</source>
        <translation>Affichage :</translation>
    </message>
    <message>
        <source>Größe Miniaturbilder:</source>
        <translation>Taille des miniatures :</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Das Handbuch wurde nicht gefunden: %1</source>
        <translation>Le manuel est introuvable : %1</translation>
    </message>
    <message>
        <source>Die Dokumentation des Web-Viewers wurde nicht gefunden: %1</source>
        <translation>La documentation du visualiseur web est introuvable : %1</translation>
    </message>
    <message>
        <source>Die Datei %1 konnte nicht geöffnet werden.</source>
        <translation>Impossible d&apos;ouvrir le fichier %1.</translation>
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
        <source>Der temporäre Ordner %1 kann nicht angelegt werden.</source>
        <translation>Impossible de créer le dossier temporaire %1.</translation>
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
        <source>Im Ordner %1 wurden keine Bildformat-Module gefunden.</source>
        <translation>Aucun module de formats d&apos;image n&apos;a été trouvé dans le dossier %1.</translation>
    </message>
    <message>
        <source>Die Datei %1 kann nicht geschrieben werden.</source>
        <translation>Impossible d&apos;écrire le fichier %1.</translation>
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
        <source>In den Ordner %1 kann nicht geschrieben werden.</source>
        <translation>Impossible d&apos;écrire dans le dossier %1.</translation>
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
        <source>Originalgröße</source>
        <translation>Taille originale</translation>
    </message>
    <message>
        <source>Optimale Höhe</source>
        <translation>Hauteur optimale</translation>
    </message>
    <message>
        <source>Übersicht</source>
        <translation>Vue d'ensemble</translation>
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
</context>
</TS>
