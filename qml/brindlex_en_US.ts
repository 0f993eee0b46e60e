<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MessageBox</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>%1 v%2</source>
        <translation>%1 v%2</translation>
    </message>
    <message>
        <source>An Error Occurred. &lt;br/&gt;&lt;br/&gt;%1</source>
        <translation>An Error Occurred. &lt;br/&gt;&lt;br/&gt;%1</translation>
    </message>
</context>
<context>
    <name>MySettingForm</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>IDS_CONFIRM_TO_DEL_IMAGE</source>
        <translation>Confirm to delete image?</translation>
    </message>
</context>
<context>
    <name>MainHeader</name>
    <message>
        <source>MENU_RECENTS</source>
        <translation>Recent Projects</translation>
    </message>
    <message>
        <source>MENU_NEW_PROJECT</source>
        <translation>New project</translation>
    </message>
    <message>
        <source>MENU_OPEN_PROJECT</source>
        <translation>Open project…</translation>
    </message>
    <message>
        <source>MENU_SAVE_PROJECT_AS</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>MENU_RENAME_PROJECT</source>
        <translation>Rename project…</translation>
    </message>
    <message>
        <source>MENU_HELP</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>MainImageList</name>
    <message>
        <source>Total: %1 / %2</source>
        <translation>Total: %1 / %2</translation>
    </message>
    <message>
        <source>IDS_PROJECT_NOT_SAVED</source>
        <translation>The project could not be written (%1 image(s) kept in memory only): %2. Click to try again.</translation>
    </message>
    <message>
        <source>, Error: %1</source>
        <translation>, Error: %1</translation>
    </message>
    <message>
        <source>+ Add File</source>
        <translation>+ Add File</translation>
    </message>
</context>
<context>
    <name>WorkModeBar</name>
    <message>
        <source>IDS_FILES_MODE_DESC</source>
        <translation>Each image will be converted into a file separately.</translation>
    </message>
    <message>
        <source>IDS_LIST_MODE_DESC</source>
        <translation>All images are converted into a single list file.One image per line.</translation>
    </message>
    <message>
        <source>Files Mode</source>
        <translation>Files Mode</translation>
    </message>
    <message>
        <source>List Mode</source>
        <translation>List Mode</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
</context>
<context>
    <name>MainImageRow</name>
    <message>
        <source>IDS_NOT_SAVED</source>
        <translation>Not saved</translation>
    </message>
</context>
<context>
    <name>MainInit</name>
    <message>
        <source>Click to add files or drag files here</source>
        <translation>Click to add files or drag files here</translation>
    </message>
    <message>
        <source>Supports PDF, JPG, JPEG, JPE, JFIF, JIF, JFI, BMP, PNG and TIFF etc</source>
        <translation>Supports PDF, JPG, JPEG, JPE, JFIF, JIF, JFI, BMP, PNG and TIFF etc</translation>
    </message>
    <message>
        <source>Batch Convert</source>
        <translation>Batch Convert</translation>
    </message>
    <message>
        <source>Batch export the conversion results</source>
        <translation>Batch export the conversion results</translation>
    </message>
    <message>
        <source>PDF to Text</source>
        <translation>PDF to Text</translation>
    </message>
    <message>
        <source>Convert PDF to Word, Text, HTML</source>
        <translation>Convert PDF to Word, Text, HTML</translation>
    </message>
    <message>
        <source>Image Table to Text</source>
        <translation>Image Table to Text</translation>
    </message>
    <message>
        <source>Extract tabular data from images</source>
        <translation>Extract tabular data from images</translation>
    </message>
</context>
<context>
    <name>MainCenterItem</name>
    <message>
        <source>Re-convert</source>
        <translation>Re-convert</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
</context>
<context>
    <name>MainFilesMode</name>
    <message>
        <source>Error: </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>%1 dp</source>
        <translation>%1 dp</translation>
    </message>
</context>
<context>
    <name>OcrSettings</name>
    <message>
        <source>IDS_TITLE_READY_TO_START</source>
        <translation>Convert Settings</translation>
    </message>
    <message>
        <source>IDS_SELECT_IMAGES_FILES</source>
        <translation>Choose file to convert</translation>
    </message>
    <message>
        <source>PAGE_DEWARP_DETAIL</source>
        <translation>Dewarping the distorted images before convert.</translation>
    </message>
    <message>
        <source>PAGE_DETACT_TABLES_DETAIL</source>
        <translation>Enable this option If the image contains a table</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Images:</source>
        <translation>Images:</translation>
    </message>
    <message>
        <source>Languages:</source>
        <translation>Languages:</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Page Dewarp:</source>
        <translation>Page Dewarp:</translation>
    </message>
    <message>
        <source>Detect Tables:</source>
        <translation>Detect Tables:</translation>
    </message>
</context>
<context>
    <name>AboutForm</name>
    <message>
        <source>Copyright (C) %1 Brindlex. All rights reserved.</source>
        <translation>Copyright (C) %1 Brindlex. All rights reserved.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
</TS>
