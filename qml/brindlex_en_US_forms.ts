<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ExportSetting</name>
    <message>
        <source>IDS_TITLE_READY_TO_EXPORT</source>
        <translation>Export Settings</translation>
    </message>
    <message>
        <source>IDS_SELECT_EXPORT_SAVE_PATH</source>
        <translation>Choose a location</translation>
    </message>
    <message>
        <source>Save Path:</source>
        <translation>Save To:</translation>
    </message>
    <message>
        <source>Export Type:</source>
        <translation>Save As:</translation>
    </message>
    <message>
        <source>IDS_MERGE_ALL:</source>
        <translation>Merge Files:</translation>
    </message>
    <message>
        <source>IDS_MERGE_PDF:</source>
        <translation>Split PDF File:</translation>
    </message>
    <message>
        <source>IDS_EXPORTING...</source>
        <translation>Exporting...</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Items: %1 / %2</source>
        <translation>Items: %1 / %2</translation>
    </message>
    <message>
        <source>View Result</source>
        <translation>View Result</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>Selected:</source>
        <translation>Selected:</translation>
    </message>
    <message>
        <source>Export only the selected images (%1 of %2)</source>
        <translation>Export only the selected images (%1 of %2)</translation>
    </message>
</context>
<context>
    <name>LangSetting</name>
    <message>
        <source>IDS_MORE_LANGUAGES_MORE_SLOWER?</source>
        <translation>Selecting more languages makes recognition slower and requires more memory.Continue?</translation>
    </message>
    <message>
        <source>IDS_CLIEK_&lt;a href=&quot;%1&quot;&gt;HERE&lt;/a&gt;_TO_DOWNLOAD_COPY_TO_&lt;a href=&quot;%2&quot;&gt;LOCATION&lt;/a&gt;)</source>
        <translation>&lt;a href=&quot;%1&quot;&gt;Download&lt;/a&gt; the language files and save to &lt;a href=&quot;%2&quot;&gt;here&lt;/a&gt; to install.</translation>
    </message>
    <message>
        <source>IDS_LANGUAGE_SETTING</source>
        <translation>Language Settings</translation>
    </message>
    <message>
        <source>Main Language:</source>
        <translation>Main Language:</translation>
    </message>
    <message>
        <source>Other Languages:</source>
        <translation>Other Languages:</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>IDS_PRESS_ENTER_SEARCH_LANGUAGES</source>
        <translation>Type a keyword and press Enter to search</translation>
    </message>
    <message>
        <source>Main Language</source>
        <translation>Main Language</translation>
    </message>
    <message>
        <source>Other Language</source>
        <translation>Other Language</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>Manual Download</source>
        <translation>Manual Download</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Download failed</translation>
    </message>
</context>
<context>
    <name>ListModeItemEdit</name>
    <message>
        <source>IDS_CONFIRM_REMOVE_FIELD?</source>
        <translation>Confirm to delete the field?</translation>
    </message>
    <message>
        <source>Field%1:</source>
        <translation>Field%1:</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ListModeSetting</name>
    <message>
        <source>IDS_TITLE_LISTMODE_SETTING</source>
        <translation>List Mode Settings</translation>
    </message>
    <message>
        <source>Field spacing:</source>
        <translation>Field spacing:</translation>
    </message>
    <message>
        <source>Field width:</source>
        <translation>Field width:</translation>
    </message>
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
    <name>MainListMode</name>
    <message>
        <source>IDS_LISTMODE_WILL_CLEAR_MODIFIES</source>
        <translation>This operation will clear all modifications. Want to continue?</translation>
    </message>
    <message>
        <source>IDS_LISTMODE_SETTINGS</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>ProjectActions</name>
    <message>
        <source>IDS_CONFIRM_NEW_PROJECT</source>
        <translation>Start a new project? The current one stays in Recent Projects.</translation>
    </message>
    <message>
        <source>IDS_TITLE_OPEN_PROJECT</source>
        <translation>Open project</translation>
    </message>
    <message>
        <source>IDS_TITLE_SAVE_PROJECT_AS</source>
        <translation>Save project as</translation>
    </message>
    <message>
        <source>IDS_PROJECT_FILES</source>
        <translation>img2text projects</translation>
    </message>
    <message>
        <source>IDS_ALL_FILES</source>
        <translation>All files</translation>
    </message>
</context>
<context>
    <name>ProjectNameForm</name>
    <message>
        <source>Rename project</source>
        <translation>Rename project</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
</context>
<context>
    <name>RecentProjects</name>
    <message>
        <source>IDS_CONFIRM_TO_LOAD_PROJECT?</source>
        <translation>Confirm to load this project?</translation>
    </message>
    <message>
        <source>IDS_CONFIRM_TO_REMOVE_PROJECT?</source>
        <translation>Confirm to delete this project?</translation>
    </message>
    <message>
        <source>IDS_PROJECT_IN_USE</source>
        <translation>In use in another window or converter</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>IDS_TITLE_RECENTS</source>
        <translation>Recent Projects</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>Detail</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Project name:</source>
        <translation>Project name:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
