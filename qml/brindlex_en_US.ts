<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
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
    <message>
        <source>F3: next doubtful word (then the next image with any)</source>
        <translation>F3: next doubtful word (then the next image with any)</translation>
    </message>
    <message>
        <source>Shift+F3: previous doubtful word</source>
        <translation>Shift+F3: previous doubtful word</translation>
    </message>
    <message>
        <source>Ctrl+Enter: accept the doubtful word as it is</source>
        <translation>Ctrl+Enter: accept the doubtful word as it is</translation>
    </message>
    <message>
        <source>Ctrl+Z: undo in this image</source>
        <translation>Ctrl+Z: undo in this image</translation>
    </message>
    <message>
        <source>Ctrl+Y, Ctrl+Shift+Z: redo in this image</source>
        <translation>Ctrl+Y, Ctrl+Shift+Z: redo in this image</translation>
    </message>
    <message>
        <source>Ctrl+F: find; Ctrl+H: find and replace</source>
        <translation>Ctrl+F: find; Ctrl+H: find and replace</translation>
    </message>
    <message>
        <source>Click a word on the image: the cursor goes to it</source>
        <translation>Click a word on the image: the cursor goes to it</translation>
    </message>
    <message>
        <source>Ctrl+O: add files</source>
        <translation>Ctrl+O: add files</translation>
    </message>
    <message>
        <source>Up, Down, Page Up, Page Down, Home, End: another image</source>
        <translation>Up, Down, Page Up, Page Down, Home, End: another image</translation>
    </message>
    <message>
        <source>Delete: delete the current image</source>
        <translation>Delete: delete the current image</translation>
    </message>
    <message>
        <source>Check for updates at start</source>
        <translation>Check for updates at start</translation>
    </message>
    <message>
        <source>Keys:</source>
        <translation>Keys:</translation>
    </message>
</context>
<context>
    <name>BusyMask</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ConvertActions</name>
    <message>
        <source>The text of this image was edited. Re-convert replaces the edited text with a new recognition. Re-convert anyway?</source>
        <translation>The text of this image was edited. Re-convert replaces the edited text with a new recognition. Re-convert anyway?</translation>
    </message>
</context>
<context>
    <name>FindReplaceBar</name>
    <message>
        <source>No more matches in this image</source>
        <translation>No more matches in this image</translation>
    </message>
    <message>
        <source>Replaced: %1</source>
        <translation>Replaced: %1</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Find the next match (Enter)</source>
        <translation>Find the next match (Enter)</translation>
    </message>
    <message>
        <source>Match case</source>
        <translation>Match case</translation>
    </message>
    <message>
        <source>Whole word</source>
        <translation>Whole word</translation>
    </message>
    <message>
        <source>All images</source>
        <translation>All images</translation>
    </message>
    <message>
        <source>Replace with</source>
        <translation>Replace with</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Replace this match and find the next (Enter)</source>
        <translation>Replace this match and find the next (Enter)</translation>
    </message>
    <message>
        <source>Replace all</source>
        <translation>Replace all</translation>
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
    <message>
        <source>Doubtful words: %1</source>
        <translation>Doubtful words: %1</translation>
    </message>
    <message>
        <source>Previous doubtful word (Shift+F3)</source>
        <translation>Previous doubtful word (Shift+F3)</translation>
    </message>
    <message>
        <source>Next doubtful word (F3)</source>
        <translation>Next doubtful word (F3)</translation>
    </message>
    <message>
        <source>Accept the doubtful word as it is (Ctrl+Enter)</source>
        <translation>Accept the doubtful word as it is (Ctrl+Enter)</translation>
    </message>
    <message>
        <source>Undo (Ctrl+Z)</source>
        <translation>Undo (Ctrl+Z)</translation>
    </message>
    <message>
        <source>Redo (Ctrl+Y, Ctrl+Shift+Z)</source>
        <translation>Redo (Ctrl+Y, Ctrl+Shift+Z)</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Find (Ctrl+F)</source>
        <translation>Find (Ctrl+F)</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Find and replace (Ctrl+H)</source>
        <translation>Find and replace (Ctrl+H)</translation>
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
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Add files (Ctrl+O)</source>
        <translation>Add files (Ctrl+O)</translation>
    </message>
</context>
<context>
    <name>MainImageRow</name>
    <message>
        <source>IDS_NOT_SAVED</source>
        <translation>Not saved</translation>
    </message>
    <message>
        <source>Rotate left</source>
        <translation>Rotate left</translation>
    </message>
    <message>
        <source>Rotate right</source>
        <translation>Rotate right</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>Queued</translation>
    </message>
    <message>
        <source>Doubtful words left: %1 (F3 goes to the next)</source>
        <translation>Doubtful words left: %1 (F3 goes to the next)</translation>
    </message>
    <message>
        <source>Delete image (Del)</source>
        <translation>Delete image (Del)</translation>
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
    <message>
        <source>Pages:</source>
        <translation>Pages:</translation>
    </message>
    <message>
        <source>all</source>
        <translation>all</translation>
    </message>
</context>
<context>
    <name>ProgressMask</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ProjectLoadMask</name>
    <message>
        <source>Loading project: %1 images</source>
        <translation>Loading project: %1 images</translation>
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
    <message>
        <source>Doubtful words: %1</source>
        <translation>Doubtful words: %1</translation>
    </message>
    <message>
        <source>Words the recognition is not sure of, in all images (F3 goes to the next)</source>
        <translation>Words the recognition is not sure of, in all images (F3 goes to the next)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>IDS_CONFIRM_TO_DEL_IMAGE</source>
        <translation>Confirm to delete image?</translation>
    </message>
</context>
</TS>
