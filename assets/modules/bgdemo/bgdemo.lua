-- The background-scene demo: a mascot, a cat, a rabbit and the legacy engine's cat in a meadow. The module builds
-- its scene on the node it is given, hands the rabbit a place of its own, answers taps, and plays two refreshes one
-- after the other: the intro (speech, a walk, a custom event whose length this script decides, a sub-file for the
-- rabbit) and the party (a merged scene brings a friend, who walks over to the cat).
bgdemo = { done = false, taps = 0, events = {} }

local folder = "modules/bgdemo/"
-- How long the named custom events of the refresh files last, in seconds.
local eventSeconds = { sparkle = 1.2, party = 0.6 }

-- Outside controller: 0 an outside NPC was created, 1 an immediate event, 2 an event of the sequence.
local function outside(layer, kind, npc, text)
    if kind == 0 then
        -- The rabbit stands a little apart, above the others.
        layer:addChild(npc)
        return 0
    end
    bgdemo.events[#bgdemo.events + 1] = kind .. ":" .. text
    if kind == 2 and text == "sparkle" then
        local rabbit = layer:getTouchArmature("rabbit")
        if rabbit then
            rabbit:playByIndex(5, 0)
            rabbit:setXianZhiActionNextPlay(0)
        end
    end
    return eventSeconds[text] or 0
end

-- The touch movement of each NPC; the legacy cat's data has four movements, its jump last.
local touchMovement = { chifan = 3 }

-- A tapped NPC answers with its touch movement and goes back to idle.
local function touched(event, npc)
    if event ~= "touchEnd" then
        return
    end
    bgdemo.taps = bgdemo.taps + 1
    npc:playByIndex(touchMovement[npc:getNpcIDString()] or 4, 0)
    npc:setXianZhiActionNextPlay(0)
    cc.log("bgdemo: " .. npc:getNpcIDString() .. " was tapped")
end

local function party(layer)
    layer:refreshActionLua(folder .. "refresh_party.cfg", cc.registerHandler(function()
        bgdemo.done = true
        cc.log("bgdemo: the party is over")
    end))
end

function bgdemo.start(parent)
    -- Built in two steps, so the controllers are in place before the rabbit is handed over.
    local layer = BasicBgLayoutLayer.create("", folder .. "bgimg/", "speech/", 4)
    layer:setName("bgdemo")
    parent:addChild(layer)
    layer:setSpecialAudio("cat_meow", folder .. "speech/cat_meow/")
    layer:setSpecialAudio("rabbit_giggle", folder .. "speech/rabbit_giggle/")
    layer:setOutsideControlCallBackLua(cc.registerHandler(function(kind, npc, text)
        return outside(layer, kind, npc, text)
    end))
    layer:SetTargetAndCallLua(cc.registerHandler(touched))
    layer:setBackGround(folder .. "scene.cfg", folder .. "bgimg/")
    layer:refreshActionLua(folder .. "refresh_intro.cfg", cc.registerHandler(function() party(layer) end))
    return layer
end
