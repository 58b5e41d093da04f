// The options dialog's logic. The settings come from "cfg.xml" through the
// configuration wrapper; OK checks every field (a refused field is named in
// the message and gets the focus), then writes the file once; Cancel writes
// nothing. The chosen language goes back to the program in kv_parameters.

var FF_VIDEO = 1, FF_AUDIO = 2, FF_SYSTEM = 4, FF_PICTURES = 8, FF_DOCUMENTS = 16, FF_ARCHIVES = 32,
    FF_OTHER = 64, FF_CUSTOM = 128;
var CC_CLEAR_OFF = 0, CC_CLEAR_ON_EXIT = 1, CC_CLEAR_OLDEST = 2;
var MB_ICONWARNING = 48;
var TAB_ANALYSIS = 0, TAB_FILTERS = 1, TAB_DISPLAY = 2, TAB_LANGUAGE = 3;
// The colours the program starts with (red, green, blue), for "Default colours".
var DEFAULT_COLORS = { 0: [70, 137, 102], 2: [182, 74, 38], 3: [254, 176, 57] };
var MAX_KILOBYTES = 2097151; // the cache limit is kept in a signed 32-bit number of bytes
var MAX_DAYS = 36500;

var cfg = null;        // the wrapper, loaded from cfgPath
var cfgPath = '';
var loaded = {};       // the values as read, so that untouched values are kept exactly
var filters = [];      // the custom filters being edited: { name, extensions (text as typed) }
var loadedFilters = {}; // name -> sorted extension list as read
var languages = [];
var filling = false;   // the script itself is changing fields: their events are not edits

var kinds = [
    { box: function () { return videoBox; }, flag: FF_VIDEO },
    { box: function () { return audioBox; }, flag: FF_AUDIO },
    { box: function () { return picturesBox; }, flag: FF_PICTURES },
    { box: function () { return documentsBox; }, flag: FF_DOCUMENTS },
    { box: function () { return archivesBox; }, flag: FF_ARCHIVES },
    { box: function () { return systemBox; }, flag: FF_SYSTEM },
    { box: function () { return otherBox; }, flag: FF_OTHER }
];
var colorFields = [
    { index: 0, box: function () { return sizeColorBox; }, label: 'ID_OPT_COLOR_SIZES' },
    { index: 2, box: function () { return averageColorBox; }, label: 'ID_OPT_COLOR_AVERAGES' },
    { index: 3, box: function () { return countColorBox; }, label: 'ID_OPT_COLOR_COUNTS' }
];

// ---- texts

function tr(key) {
    return vocabra ? vocabra.getString(key) : key;
}

function trWith(key, values) {
    return vocabra ? vocabra.getStringWithParams(key, values.length, values) : key;
}

// A label's text as a field name in messages: without the trailing colon.
function fieldName(key) {
    return tr(key).replace(/&/g, '').replace(/\s*:\s*$/, '');
}

function parameter(key) {
    if (typeof kv_parameters === 'undefined' || !kv_parameters)
        return '';
    var value = kv_parameters.getString(key);
    return value === key ? '' : value; // a key the bag lacks answers itself
}

// ---- loading

function options_OnLoad() {
    cfgPath = parameter('cfgFilePath');
    cfg = new ActiveXObject('KVConfigWrapLib.KVConfigWrapper');
    if (cfgPath)
        cfg.loadConfigurationFromFile(cfgPath);
    filling = true;
    loadAnalysis();
    loadFilters();
    loadColors();
    loadLanguages();
    filling = false;
    updateFilterFields();
}

function loadAnalysis() {
    autostartBox.Checked = cfg.getAnalysisAllDrivesAutostart();
    cacheEnabledBox.Checked = cfg.isCacheEnabled();
    limitedCacheBox.Checked = cfg.isLimitedCacheInExe();
    loaded.cacheLimit = cfg.getCacheLimit();
    loaded.cacheLimitText = String(Math.round(loaded.cacheLimit / 1024));
    minSizeBox.text = loaded.cacheLimitText;
    loaded.cacheDirectory = cfg.getCacheDirectory();
    cacheFolderBox.text = loaded.cacheDirectory;
    // the file name as set: empty lets the program choose it below the folder
    loaded.cacheFile = cfgFileNameSetting();
    cacheFileBox.text = loaded.cacheFile;
    loaded.clearOption = cfg.getCacheOptions();
    clearOffRadio.Checked = loaded.clearOption === CC_CLEAR_OFF;
    clearOnExitRadio.Checked = loaded.clearOption === CC_CLEAR_ON_EXIT;
    clearOldestRadio.Checked = loaded.clearOption === CC_CLEAR_OLDEST;
    loaded.days = cfg.getCacheDays();
    clearDaysBox.text = String(loaded.days);
}

// getCachePath answers the chosen file or, when none is set, the one the
// program works out; only a set name is a setting of its own.
function cfgFileNameSetting() {
    var probe = new ActiveXObject('KVConfigWrapLib.KVConfigWrapper');
    if (cfgPath)
        probe.loadConfigurationFromFile(cfgPath);
    var chosen = probe.getCachePath(true);
    probe.setCachePath('');
    var derived = probe.getCachePath(true);
    return chosen === derived ? '' : chosen;
}

function loadFilters() {
    var flags = cfg.getFilterFlag();
    loaded.filterFlags = flags;
    loaded.filterName = cfg.getCurrentCustomFilterName();
    for (var i = 0; i < kinds.length; ++i)
        kinds[i].box().Checked = (flags & kinds[i].flag) === kinds[i].flag;
    customBox.Checked = (flags & FF_CUSTOM) !== 0;
    var count = cfg.getCustomFiltersCount();
    var current = -1;
    for (var f = 0; f < count; ++f) {
        var name = cfg.getCustomFilterName(f);
        var extensions = [];
        var n = cfg.getNumExtensionsInFilter(name);
        for (var e = 0; e < n; ++e)
            extensions.push(cfg.getExtensionFromFilter(name, e));
        loadedFilters[name] = extensions.slice(0).sort();
        filters.push({ name: name, extensions: extensions.join(' ') });
        filtersList.Items.AddItem(shownName(name), '');
        if (name === loaded.filterName)
            current = f;
    }
    if (current >= 0)
        filtersList.SelectedIndex = current;
    else if (count > 0)
        filtersList.SelectedIndex = 0;
}

function loadColors() {
    for (var i = 0; i < colorFields.length; ++i) {
        var field = colorFields[i];
        var value = cfg.getSummaryColor(field.index);
        loaded['color' + field.index] = value;
        field.box().text = colorText(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    }
}

function loadLanguages() {
    loaded.language = parameter('language') || 'English';
    var found = [];
    try {
        var fs = objectLoader.CreateObject('Helpers', 'Omnivell.FileSystem');
        var folder = parameter('baseDir') + '/Resources/Langs';
        var names = fs.FindFiles(folder + '/*', false).Join('/');
        var list = names ? names.split('/') : [];
        for (var i = 0; i < list.length; ++i)
            if (list[i] !== '.' && list[i] !== '..' && fs.IsDirectory(folder + '/' + list[i]))
                found.push(list[i]);
    } catch (e) {
        found = []; // no folder to list: the current language is still offered
    }
    found.sort();
    var current = -1;
    for (var j = 0; j < found.length; ++j)
        if (found[j] === loaded.language)
            current = j;
    if (current < 0) {
        found.push(loaded.language);
        current = found.length - 1;
    }
    languages = found;
    for (var k = 0; k < languages.length; ++k)
        languagesList.Items.AddItem(languages[k], '');
    languagesList.SelectedIndex = current;
}

// ---- custom filters

function shownName(name) {
    return name ? name : tr('ID_OPT_FILTER_UNNAMED');
}

function updateFilterFields() {
    var index = filtersList.SelectedIndex;
    var has = index >= 0 && index < filters.length;
    filling = true;
    filterNameBox.text = has ? filters[index].name : '';
    filterExtensionsBox.text = has ? filters[index].extensions : '';
    filling = false;
    filterNameBox.enabled = has;
    filterExtensionsBox.enabled = has;
    removeFilterButton.enabled = has;
}

function filtersList_OnSelectedIndexChanged() {
    if (!filling)
        updateFilterFields();
}

function filterNameBox_OnTextChanged() {
    var index = filtersList.SelectedIndex;
    if (filling || index < 0 || index >= filters.length)
        return;
    filters[index].name = filterNameBox.text;
    filling = true;
    filtersList.SelectedItem.text = shownName(filters[index].name);
    filling = false;
}

function filterExtensionsBox_OnTextChanged() {
    var index = filtersList.SelectedIndex;
    if (!filling && index >= 0 && index < filters.length)
        filters[index].extensions = filterExtensionsBox.text;
}

function newFilterButton_OnClick() {
    var base = tr('ID_OPT_FILTER_NEW_NAME');
    var name = base;
    for (var n = 2; filterIndexOf(name) >= 0; ++n)
        name = base + ' ' + n;
    filters.push({ name: name, extensions: '' });
    filling = true;
    filtersList.Items.AddItem(name, '');
    filtersList.SelectedIndex = filters.length - 1;
    filling = false;
    updateFilterFields();
    filterNameBox.focused = true;
}

function removeFilterButton_OnClick() {
    var index = filtersList.SelectedIndex;
    if (index < 0 || index >= filters.length)
        return;
    filters.splice(index, 1);
    filling = true;
    filtersList.Items.RemoveItem(index);
    filtersList.SelectedIndex = Math.min(index, filters.length - 1);
    filling = false;
    updateFilterFields();
}

function customBox_OnStateChanged() {
    if (!filling && customBox.Checked && filtersList.SelectedIndex < 0 && filters.length > 0)
        filtersList.SelectedIndex = 0;
}

function filterIndexOf(name) {
    for (var i = 0; i < filters.length; ++i)
        if (filters[i].name === name)
            return i;
    return -1;
}

// The extensions of a field's text: words separated by blanks, commas or
// semicolons, each with its leading dot, lower-cased; null with bad set to
// the first word that is no extension.
function parseExtensions(text, bad) {
    var words = text.split(/[\s,;]+/);
    var result = [];
    for (var i = 0; i < words.length; ++i) {
        var word = words[i];
        if (!word)
            continue;
        var extension = word.charAt(0) === '.' ? word : '.' + word;
        if (!/^\.[^.\/\\*?"<>|:\x00-\x1f]{1,32}$/.test(extension)) {
            bad.word = word;
            return null;
        }
        extension = extension.toLowerCase();
        if (result.indexOf(extension) < 0)
            result.push(extension);
    }
    return result;
}

// ---- colours

function hex2(n) {
    var text = n.toString(16).toUpperCase();
    return text.length < 2 ? '0' + text : text;
}

function colorText(r, g, b) {
    return '#' + hex2(r) + hex2(g) + hex2(b);
}

function defaultColorsButton_OnClick() {
    for (var i = 0; i < colorFields.length; ++i) {
        var rgb = DEFAULT_COLORS[colorFields[i].index];
        colorFields[i].box().text = colorText(rgb[0], rgb[1], rgb[2]);
    }
}

// ---- checking and saving

// A problem: the message, the tab and the control to show.
function problem(message, tab, control) {
    return { message: message, tab: tab, control: control };
}

function wholeNumber(text, low, high) {
    var trimmed = text.replace(/^\s+|\s+$/g, '');
    if (!/^[0-9]+$/.test(trimmed))
        return null;
    var value = parseInt(trimmed, 10);
    return value >= low && value <= high ? value : null;
}

function numberProblem(labelKey, box, low, high, tab) {
    return problem(trWith('ID_OPT_ERROR_NUMBER', [fieldName(labelKey), String(low), String(high)]), tab, box);
}

function isPathOrEmpty(text) {
    return text === '' || text.charAt(0) === '/';
}

function checkFields(result) {
    if (wholeNumber(minSizeBox.text, 0, MAX_KILOBYTES) === null)
        return numberProblem('ID_OPT_MIN_SIZE', minSizeBox, 0, MAX_KILOBYTES, TAB_ANALYSIS);
    if (!isPathOrEmpty(cacheFolderBox.text))
        return problem(trWith('ID_OPT_ERROR_PATH', [fieldName('ID_OPT_CACHE_FOLDER')]), TAB_ANALYSIS, cacheFolderBox);
    if (!isPathOrEmpty(cacheFileBox.text))
        return problem(trWith('ID_OPT_ERROR_PATH', [fieldName('ID_OPT_CACHE_FILE')]), TAB_ANALYSIS, cacheFileBox);
    if (clearOldestRadio.Checked && wholeNumber(clearDaysBox.text, 1, MAX_DAYS) === null)
        return numberProblem('ID_OPT_CLEAR_DAYS', clearDaysBox, 1, MAX_DAYS, TAB_ANALYSIS);

    var nameField = fieldName('ID_OPT_FILTER_NAME'), extensionsField = fieldName('ID_OPT_FILTER_EXTENSIONS');
    result.filters = [];
    for (var i = 0; i < filters.length; ++i) {
        var name = filters[i].name;
        if (name.replace(/\s+/g, '') === '')
            return filterProblem(i, filterNameBox, trWith('ID_OPT_ERROR_FILTER_NAME_EMPTY', [nameField]));
        if (filterIndexOf(name) !== i)
            return filterProblem(i, filterNameBox, trWith('ID_OPT_ERROR_FILTER_NAME_DUPLICATE', [nameField, name]));
        var bad = {};
        var extensions = parseExtensions(filters[i].extensions, bad);
        if (extensions === null)
            return filterProblem(i, filterExtensionsBox,
                                 trWith('ID_OPT_ERROR_EXTENSIONS', [extensionsField, name, bad.word]));
        if (extensions.length === 0)
            return filterProblem(i, filterExtensionsBox, trWith('ID_OPT_ERROR_EXTENSIONS_EMPTY', [extensionsField, name]));
        result.filters.push({ name: name, extensions: extensions });
    }
    if (customBox.Checked && (filtersList.SelectedIndex < 0 || filtersList.SelectedIndex >= filters.length))
        return problem(trWith('ID_OPT_ERROR_NO_CUSTOM_FILTER', [fieldName('ID_OPT_KIND_CUSTOM')]), TAB_FILTERS,
                       filtersList);

    result.colors = {};
    for (var c = 0; c < colorFields.length; ++c) {
        var field = colorFields[c];
        var text = field.box().text.replace(/^\s+|\s+$/g, '');
        if (!/^#?[0-9a-fA-F]{6}$/.test(text))
            return problem(trWith('ID_OPT_ERROR_COLOR', [fieldName(field.label)]), TAB_DISPLAY, field.box());
        result.colors[field.index] = text.charAt(0) === '#' ? text.substring(1) : text;
    }
    return null;
}

function filterProblem(index, box, message) {
    filtersList.SelectedIndex = index;
    updateFilterFields();
    return problem(message, TAB_FILTERS, box);
}

function report(found) {
    pages.selected = found.tab;
    MessageBox(found.message, tr('ID_OPT_TITLE'), MB_ICONWARNING);
    found.control.focused = true;
}

function sameList(a, b) {
    if (!a || !b || a.length !== b.length)
        return false;
    for (var i = 0; i < a.length; ++i)
        if (a[i] !== b[i])
            return false;
    return true;
}

function saveAnalysis() {
    cfg.setAnalysisAllDrivesAutostart(autostartBox.Checked);
    cfg.enableCache(cacheEnabledBox.Checked);
    cfg.enableLimitedCacheInExe(limitedCacheBox.Checked);
    var sizeText = minSizeBox.text.replace(/^\s+|\s+$/g, '');
    if (sizeText !== loaded.cacheLimitText)
        cfg.setCacheLimit(wholeNumber(sizeText, 0, MAX_KILOBYTES) * 1024);
    if (cacheFolderBox.text !== loaded.cacheDirectory)
        cfg.setCacheDirectory(cacheFolderBox.text);
    if (cacheFileBox.text !== loaded.cacheFile)
        cfg.setCachePath(cacheFileBox.text);
    var option = clearOldestRadio.Checked ? CC_CLEAR_OLDEST : clearOnExitRadio.Checked ? CC_CLEAR_ON_EXIT : CC_CLEAR_OFF;
    cfg.setCacheOptions(option);
    if (option === CC_CLEAR_OLDEST)
        cfg.setCacheDays(wholeNumber(clearDaysBox.text, 1, MAX_DAYS));
}

function saveFilters(checked) {
    var i;
    for (var name in loadedFilters)
        if (loadedFilters.hasOwnProperty(name))
            cfg.removeCustomFilter(name);
    for (i = 0; i < checked.filters.length; ++i) {
        var filter = checked.filters[i];
        cfg.addCustomFilter(filter.name);
        for (var e = 0; e < filter.extensions.length; ++e)
            cfg.addExtensionToFilter(filter.name, filter.extensions[e]);
    }
    var flags = 0;
    for (i = 0; i < kinds.length; ++i)
        if (kinds[i].box().Checked)
            flags |= kinds[i].flag;
    var customName = loaded.filterName;
    if (customBox.Checked) {
        flags |= FF_CUSTOM;
        customName = checked.filters[filtersList.SelectedIndex].name;
    }
    // the current filter is made anew only when what it counts changes: its
    // kinds, its custom filter, or that filter's extensions
    var customChanged = (flags & FF_CUSTOM) !== 0 &&
        !sameList(loadedFilters[customName], checked.filters[filtersList.SelectedIndex].extensions.slice(0).sort());
    if (flags === loaded.filterFlags && customName === loaded.filterName && !customChanged)
        return;
    cfg.setFilterFlag(flags);
    if (flags & FF_CUSTOM)
        cfg.setCurrentCustomFilterName(customName);
}

function saveColors(checked) {
    for (var i = 0; i < colorFields.length; ++i) {
        var index = colorFields[i].index;
        var text = checked.colors[index];
        var rgb = parseInt(text.substring(4, 6), 16) << 16 | parseInt(text.substring(2, 4), 16) << 8 |
            parseInt(text.substring(0, 2), 16);
        var before = loaded['color' + index];
        if ((before & 0xFFFFFF) !== rgb)
            cfg.setSummaryColor(index, (before & 0xFF000000) | rgb); // the colour's alpha stays
    }
}

function options_OnOK() {
    var checked = {};
    var found = checkFields(checked);
    if (found) {
        report(found);
        return false;
    }
    if (cfg && cfgPath) {
        saveAnalysis();
        saveFilters(checked);
        saveColors(checked);
        try {
            cfg.saveConfigurationToFile(cfgPath);
        } catch (e) {
            // nothing was stored: keep the dialog open with the user's changes
            MessageBox(trWith('ID_OPT_ERROR_SAVE', [cfgPath]), tr('ID_OPT_TITLE'), MB_ICONWARNING);
            return false;
        }
    }
    var chosen = languagesList.SelectedIndex;
    if (chosen >= 0 && chosen < languages.length && typeof kv_parameters !== 'undefined' && kv_parameters)
        kv_parameters.putString('language', languages[chosen]);
    return true;
}
